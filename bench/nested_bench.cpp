// ranvik-nested-bench: the heights of the nested dissection elimination trees of
// one graph (METIS's or the multilevel engine's), for every combination of the
// options given, as CSV rows.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "io/check.h"
#include "io/lire.h"
#include "construct/nested.h"

using namespace ranvik::detail;

namespace {

const char* const kUsage =
    "usage: ranvik-nested-bench FILE.gr [-name NAME] [-seeds FIRST LAST] [-nseps LIST] [-ufactor LIST]\n"
    "                           [-pfactor LIST] [-ccorder LIST] [-hubs LIST] [-child] [-engine NAME] [-header]\n"
    "  LIST: comma-separated values; -1 is METIS's default (the default of every list)\n"
    "  -hubs: the k vertices of highest degree put on top as a chain, METIS on the rest;\n"
    "         kD (for instance 50D) takes the vertices of degree at least D times the average,\n"
    "         kS the vertices of degree at least S times the square root of the vertex count\n"
    "  -child: METIS in a child process, as a search runs it (default: in this thread)\n"
    "  -engine: metis (the default) or multilevel, the library's own (in this thread)\n"
    "  one row per combination: name,n,m,hubs,taken,seed,nseps,ufactor,pfactor,ccorder,height,seconds\n";

// Status 2 marks a bad command line; failures after parsing return 1 from main. As this never
// returns, callers need no fallback value after it.
[[noreturn]] void usageError(const std::string& why) {
  std::fprintf(stderr, "ranvik-nested-bench: %s\n%s", why.c_str(), kUsage);
  std::exit(2);
}

// Takes a leading minus, which the lists need for -1. The whole word must be consumed: "12x" stops
// after two characters and is refused, as are an empty word and a value beyond the range of int.
int number(const std::string& word, const char* what) {
  int v = 0;
  auto r = std::from_chars(word.data(), word.data() + word.size(), v);
  if (r.ec != std::errc() || r.ptr != word.data() + word.size())
    usageError(std::string(what) + ": '" + word + "' is not a number");
  return v;
}

// Keeps empty words: "1,,2" gives "1", "" and "2", and an empty list gives one empty word. The
// number parsers then refuse them, so a stray comma is reported instead of being passed over.
std::vector<std::string> split(const char* list) {
  std::vector<std::string> out;
  std::string cur;
  for (const char* p = list;; p++) {
    if (*p == ',' || *p == '\0') {
      out.push_back(cur);
      cur.clear();
      if (*p == '\0') break;
    } else {
      cur.push_back(*p);
    }
  }
  return out;
}

std::vector<int> numbers(const char* list, const char* what) {
  std::vector<int> out;
  for (const std::string& w : split(list)) out.push_back(number(w, what));
  return out;
}

// The hub rule of one -hubs word: a count, or a degree threshold relative to the
// average degree (suffix D) or to the square root of n (suffix S).
struct HubRule {
  // The word as typed, printed in the hubs column; empty only in the default rule, which takes no
  // hubs and is printed as 0.
  std::string word;
  int count = 0;
  // Used by the kinds D and S only, as count is by the kind k.
  double factor = 0;
  char kind = 'k';  // 'k' count, 'D' average degree, 'S' square root of n
};

// The last letter decides: "50D" becomes kind D with factor 50, while "50" stays a plain count. A
// suffix with no number before it, or a factor that is not positive, ends the program.
HubRule hubRule(const std::string& w) {
  HubRule r;
  r.word = w;
  if (!w.empty() && (w.back() == 'D' || w.back() == 'S')) {
    r.kind = w.back();
    const std::string f = w.substr(0, w.size() - 1);
    char* end = nullptr;
    r.factor = std::strtod(f.c_str(), &end);
    if (f.empty() || *end != '\0' || r.factor <= 0) usageError("-hubs: '" + w + "' is not a rule");
  } else {
    r.count = number(w, "-hubs");
    if (r.count < 0) usageError("-hubs: '" + w + "' below 0");
  }
  return r;
}

// The vertices of g by decreasing degree (ties by number).
std::vector<int> byDegree(const Graph& g) {
  std::vector<int> v(static_cast<size_t>(g.n));
  for (int i = 0; i < g.n; i++) v[i] = i;
  // The vertices start in increasing number, so a stable sort alone keeps that order among equal
  // degrees.
  std::stable_sort(v.begin(), v.end(), [&](int a, int b) { return g.degree[a] > g.degree[b]; });
  return v;
}

// Turns a rule into a length k of the prefix of sorted, which must hold the vertices by decreasing
// degree: the scan stops at the first one below the threshold. With an average degree of 4, 50D
// asks for a degree of at least 200; with 10,000 vertices, 2S asks for the same.
int hubCount(const HubRule& r, const Graph& g, const std::vector<int>& sorted) {
  // A count larger than the graph takes every vertex, so that sorted.begin() + k in main stays
  // within the vector.
  if (r.kind == 'k') return std::min(r.count, g.n);
  double sum = 0;
  for (int v = 0; v < g.n; v++) sum += g.degree[v];
  const double threshold = r.kind == 'D' ? r.factor * (g.n > 0 ? sum / g.n : 0) : r.factor * std::sqrt(double(g.n));
  int k = 0;
  while (k < g.n && g.degree[sorted[k]] >= threshold) k++;
  return k;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) usageError("a graph file is needed");
  const char* file = argv[1];
  std::string name = file;
  const size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  // "dir/road.gr" is shown as "road"; a file called just ".gr" keeps its name, as nothing would be
  // left.
  if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gr") == 0) name.resize(name.size() - 3);
  // Without -seeds both ends are -1, so the seed loop still runs once and passes -1 on as the
  // seed.
  int firstSeed = -1, lastSeed = -1;
  std::vector<int> nseps = {-1}, ufactor = {-1}, pfactor = {-1}, ccorder = {-1};
  // One default rule, of count 0, makes the hub loop run once on the whole graph.
  std::vector<HubRule> hubs = {HubRule()};
  bool inChild = false, header = false;
  NestedEngine engine = NestedEngine::metis;
  for (int i = 2; i < argc; i++) {
    const std::string a = argv[i];
    // Steps i past the argument it returns, so each call consumes one word; -seeds calls it twice,
    // in separate statements, to get FIRST before LAST.
    auto arg = [&]() -> const char* {
      if (i + 1 >= argc) usageError("option " + a + " needs an argument");
      return argv[++i];
    };
    if (a == "-name") {
      name = arg();
    } else if (a == "-seeds") {
      firstSeed = number(arg(), "-seeds");
      lastSeed = number(arg(), "-seeds");
      if (firstSeed < 0 || lastSeed < firstSeed) usageError("-seeds: FIRST and LAST with 0 <= FIRST <= LAST");
    } else if (a == "-nseps") {
      nseps = numbers(arg(), "-nseps");
    } else if (a == "-ufactor") {
      ufactor = numbers(arg(), "-ufactor");
    } else if (a == "-pfactor") {
      pfactor = numbers(arg(), "-pfactor");
    } else if (a == "-ccorder") {
      ccorder = numbers(arg(), "-ccorder");
    } else if (a == "-hubs") {
      // The list replaces the default rule, so a row without hubs must be asked for, as in -hubs
      // 0,50D.
      hubs.clear();
      for (const std::string& w : split(arg())) hubs.push_back(hubRule(w));
    } else if (a == "-child") {
      inChild = true;
    } else if (a == "-engine") {
      const std::string e = arg();
      if (e == "metis")
        engine = NestedEngine::metis;
      else if (e == "multilevel")
        engine = NestedEngine::multilevel;
      else
        usageError("-engine: '" + e + "' is not metis or multilevel");
    } else if (a == "-header") {
      header = true;
    } else {
      usageError("unknown option '" + a + "'");
    }
  }
  // Tested only after all options are read, since -engine may come last; the multilevel engine
  // runs without METIS.
  if (engine == NestedEngine::metis && !nestedAvailable()) {
    std::fprintf(stderr, "ranvik-nested-bench: built without METIS\n");
    return 1;
  }

  std::FILE* f = std::fopen(file, "rb");
  if (f == nullptr) {
    std::fprintf(stderr, "ranvik-nested-bench: cannot open '%s'\n", file);
    return 1;
  }
  Graph g;
  try {
    g = lireGraphe(f, file, false, 0);
  } catch (const InputError& e) {
    std::fprintf(stderr, "ranvik-nested-bench: %s\n", e.what());
    return 1;
  }
  std::fclose(f);

  const std::vector<int> sorted = byDegree(g);
  NestedWorkspace ws;
  std::vector<int> parent(static_cast<size_t>(g.n)), checked(static_cast<size_t>(g.n)), order;
  if (header) std::printf("name,n,m,hubs,taken,seed,nseps,ufactor,pfactor,ccorder,height,seconds\n");
  for (const HubRule& hub : hubs) {
    // The rule depends on the graph alone, so k and the remaining vertices are worked out once for
    // all combinations under it.
    const int k = hubCount(hub, g, sorted);
    std::vector<int> others(sorted.begin() + k, sorted.end());
    // Back to increasing vertex number, as the cut from sorted left them ordered by degree.
    std::sort(others.begin(), others.end());
    for (int seed = firstSeed; seed <= lastSeed; seed++)
      for (int s : nseps)
        for (int u : ufactor)
          for (int p : pfactor)
            for (int c : ccorder) {
              NestedOptions opt;
              opt.seed = seed;
              opt.nseps = s;
              opt.ufactor = u;
              opt.pfactor = p;
              opt.ccorder = c;
              opt.inChild = inChild;
              opt.engine = engine;
              // The clock covers nestedOrder only: placing the hubs, building the tree and
              // checking it are not in the seconds column.
              const auto t0 = std::chrono::steady_clock::now();
              // A null subset stands for the whole graph, used when no hub is set aside; otherwise
              // only the other vertices are ordered here.
              const NestedResult r = nestedOrder(ws, g, k > 0 ? &others : nullptr, opt, order);
              const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
              if (r.status != NestedStatus::ok) {
                std::fprintf(stderr, "ranvik-nested-bench: %s\n", r.message.c_str());
                return 1;
              }
              // The hubs last, the highest degree the very last: the root of the chain.
              for (int i = k - 1; i >= 0; i--) order.push_back(sorted[i]);
              // The order now ends with the hubs: for sorted starting 7, 2, 5 and k = 2, it ends
              // with 2, 7. The height therefore counts the hub chain as well as the trees below
              // it.
              const int height = eliminationTree(ws, g, order, parent);
              // Shifts the parents down by one, to the numbering that checkForest takes.
              for (int v = 0; v < g.n; v++) checked[v] = parent[v] - 1;
              const CheckResult cr = checkForest(g, checked);
              // The height is worked out a second time by the checker; a tree that breaks a rule
              // or a height that differs ends the run before its row is printed.
              if (!cr.valid || cr.height != height) {
                std::fprintf(stderr, "ranvik-nested-bench: invalid tree: %s\n", cr.violation.c_str());
                return 1;
              }
              // The values must stay in the order of the header line; hubs is the rule as typed
              // and taken the number of vertices it chose in this graph.
              std::printf("%s,%d,%d,%s,%d,%d,%d,%d,%d,%d,%d,%.3f\n", name.c_str(), g.n, g.m,
                          hub.word.empty() ? "0" : hub.word.c_str(), k, seed, s, u, p, c, height, seconds);
              // Each row is out before the next combination starts, so a long run can be followed
              // and keeps its finished rows if it is cut short.
              std::fflush(stdout);
            }
  }
  return 0;
}
