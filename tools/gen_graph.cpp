// ranvik-gengraph: writes large valid graphs in the input format, seeded.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Edges = std::vector<std::pair<int, int>>;  // 0-based

const char* const kUsage =
    "usage: ranvik-gengraph KIND N [-m M] [-seed S] [-o FILE]\n"
    "  grid N      about N vertices in a near-square grid, plus M chords (default N/1000)\n"
    "              between vertices at most three rows and columns apart\n"
    "  random N    N vertices, M random edges (default 3N/2: average degree 3), no self-loops\n"
    "  dense N     N vertices, each pair an edge with probability M / (N(N-1)/2)\n"
    "              (default M = 1,000,000)\n"
    "  star N      one centre and N leaves (N + 1 vertices)\n";

[[noreturn]] void usageError(const std::string& why) {
  std::fprintf(stderr, "ranvik-gengraph: %s\n%s", why.c_str(), kUsage);
  std::exit(2);
}

// Accepts a whole non-negative decimal word and exits through usageError otherwise. from_chars
// takes no leading space or plus sign, the end check refuses trailing text such as "12x", and a
// value too large for long long comes back as an error code.
long long number(const char* word, const char* what) {
  long long v = 0;
  const char* end = word + std::strlen(word);
  auto r = std::from_chars(word, end, v);
  if (r.ec != std::errc() || r.ptr != end || v < 0) usageError(std::string(what) + ": '" + word + "' is not a number");
  return v;
}

// Vertices are numbered row by row, so v sits at row v / cols, column v % cols. With n = 10 there
// are 3 rows of 4 columns, and the last row holds only 8 and 9.
Edges grid(int n, long long chords, std::mt19937_64& rng) {
  const int rows = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(n))));
  const int cols = (n + rows - 1) / rows;
  Edges e;
  e.reserve(static_cast<size_t>(2 * static_cast<long long>(n) + chords));
  for (int v = 0; v < n; v++) {
    const int c = v % cols;
    // The column test stops a row's last vertex from linking to the start of the next row; v + 1 <
    // n covers a short last row.
    if (c + 1 < cols && v + 1 < n) e.push_back({v, v + 1});
    if (v + cols < n) e.push_back({v, v + cols});
  }
  std::uniform_int_distribution<int> pick(0, n - 1), step(-3, 3);
  for (long long k = 0; k < chords && n > 1; k++) {
    const int v = pick(rng);
    const int r = v / cols + step(rng), c = v % cols + step(rng);
    const long long u = static_cast<long long>(r) * cols + c;
    // Rejected draws are retried by undoing the count, so exactly the requested number of chords
    // is added. The column must be checked separately, because column -1 would otherwise turn into
    // the end of the row above. Repeats of existing edges are kept.
    if (r < 0 || c < 0 || c >= cols || u >= n || u == v) {
      k--;
      continue;
    }
    e.push_back({v, static_cast<int>(u)});
  }
  return e;
}

Edges randomSparse(int n, long long m, std::mt19937_64& rng) {
  Edges e;
  // With fewer than two vertices every draw would be a self-loop and the loop below would never
  // end.
  if (n < 2) return e;
  e.reserve(static_cast<size_t>(m));
  std::uniform_int_distribution<int> pick(0, n - 1);
  while (static_cast<long long>(e.size()) < m) {
    const int u = pick(rng), v = pick(rng);
    if (u != v) e.push_back({u, v});
  }
  return e;
}

Edges dense(int n, long long m, std::mt19937_64& rng) {
  const double pairs = 0.5 * n * (n - 1.0);
  // M is only the expected edge count: 5 vertices give 10 pairs, so M = 4 flips each pair at 0.4.
  // An M above the number of pairs is capped at the complete graph.
  const double p = pairs > 0 ? std::min(1.0, m / pairs) : 0.0;
  std::bernoulli_distribution coin(p);
  Edges e;
  // The slack above M leaves room for the random count to exceed its mean without reallocating.
  e.reserve(static_cast<size_t>(std::min<double>(pairs, m * 1.01 + 100)));
  for (int u = 0; u < n; u++)
    for (int v = u + 1; v < n; v++)
      if (coin(rng)) e.push_back({u, v});
  return e;
}

Edges star(int leaves) {
  Edges e;
  e.reserve(static_cast<size_t>(leaves));
  for (int v = 1; v <= leaves; v++) e.push_back({0, v});
  return e;
}

void write(std::FILE* f, const char* kind, int n, const Edges& e, uint64_t seed) {
  std::string buf;
  buf.reserve(1 << 20);
  char tmp[24];
  auto put = [&](long long v, char after) {
    auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    buf.append(tmp, r.ptr);
    buf.push_back(after);
  };
  buf += "c ranvik-gengraph " + std::string(kind) + " seed " + std::to_string(seed) + "\np tdp ";
  put(n, ' ');
  put(static_cast<long long>(e.size()), '\n');
  for (auto [u, v] : e) {
    put(u + 1, ' ');
    put(v + 1, '\n');
    // An edge line takes at most 18 bytes, as vertex numbers have up to 8 digits, so flushing 64
    // bytes early keeps the buffer within its reserved size.
    if (buf.size() >= (1 << 20) - 64) {
      std::fwrite(buf.data(), 1, buf.size(), f);
      buf.clear();
    }
  }
  std::fwrite(buf.data(), 1, buf.size(), f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) usageError("a kind and a size are needed");
  const std::string kind = argv[1];
  const long long size = number(argv[2], "N");
  // -1 marks M as not given; number() refuses negatives, so an explicit -m 0 stays distinct from
  // the default.
  long long m = -1;
  uint64_t seed = 1;
  const char* output = nullptr;
  for (int i = 3; i < argc; i++) {
    if (i + 1 >= argc) usageError(std::string("option ") + argv[i] + " needs an argument");
    if (std::strcmp(argv[i], "-m") == 0) {
      m = number(argv[++i], "-m");
    } else if (std::strcmp(argv[i], "-seed") == 0) {
      seed = static_cast<uint64_t>(number(argv[++i], "-seed"));
    } else if (std::strcmp(argv[i], "-o") == 0) {
      output = argv[++i];
    } else {
      usageError(std::string("unknown option '") + argv[i] + "'");
    }
  }
  // Checked before narrowing to int; star adds a centre, which brings the largest vertex count to
  // 50,000,000.
  if (size > 50000000 - 1) usageError("N at most 49,999,999");
  const int n = static_cast<int>(size);
  std::mt19937_64 rng(seed);

  Edges e;
  int vertices = n;
  if (kind == "grid") {
    e = grid(n, m >= 0 ? m : n / 1000, rng);
  } else if (kind == "random") {
    e = randomSparse(n, m >= 0 ? m : 3LL * n / 2, rng);
  } else if (kind == "dense") {
    // The generator visits every pair, about 5 billion at this limit, however small M is.
    if (n > 100000) usageError("dense graphs of at most 100,000 vertices");
    e = dense(n, m >= 0 ? m : 1000000, rng);
  } else if (kind == "star") {
    vertices = n + 1;
    e = star(n);
  } else {
    usageError("unknown kind '" + kind + "'");
  }
  if (e.size() > 2000000000) usageError("too many edges");

  // Opened only after generation and all usage checks, so a refused request does not truncate an
  // existing file.
  std::FILE* f = output != nullptr ? std::fopen(output, "wb") : stdout;
  if (f == nullptr) {
    std::fprintf(stderr, "ranvik-gengraph: cannot open '%s' for writing\n", output);
    return 1;
  }
  write(f, kind.c_str(), vertices, e, seed);
  // write() ignores fwrite results, so failures surface here. fclose comes last because f cannot
  // be used afterwards, and stdout is only flushed.
  if (std::fflush(f) != 0 || std::ferror(f) || (output != nullptr && std::fclose(f) != 0)) {
    std::fprintf(stderr, "ranvik-gengraph: error while writing\n");
    return 1;
  }
  return 0;
}
