// ranvik-gengraph: writes large valid graphs in the input format, seeded.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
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
    "  star N      one centre and N leaves (N + 1 vertices)\n"
    "  lattice N   an N x H grid (H rows from -rows H, default N) with all its horizontal\n"
    "              edges and each vertical one kept with probability -keep P percent\n"
    "              (default 60)\n"
    "  hubs N      N vertices with hubs: a Chung-Lu graph of power-law expected degrees\n"
    "              (exponent -exp E, default 2.3; average -deg D, default 4.5) made\n"
    "              connected, and pendant trees of 1 to 5 vertices, -pendant P percent of\n"
    "              the N (default 20), hung on random vertices of it; vertices numbered at\n"
    "              random\n"
    "  social N    N vertices like a social network: communities (sizes of a power law,\n"
    "              20 to 2,500) and power-law weights (-exp E, default 2.2; average -deg D,\n"
    "              default 6.8); each vertex sends about half its weight in edges, each\n"
    "              one to its community, drawn by weight, or with probability -mix P\n"
    "              percent (default 15) anywhere, drawn by weight squared so that the\n"
    "              hubs tie the communities; repeated edges dropped, made connected, and\n"
    "              pendant trees as for hubs (-pendant, default 20); vertices numbered at\n"
    "              random. The defaults give a mean degree near 4 and a third of leaves\n";

[[noreturn]] void usageError(const std::string& why) {
  std::fprintf(stderr, "ranvik-gengraph: %s\n%s", why.c_str(), kUsage);
  std::exit(2);
}

long long number(const char* word, const char* what) {
  long long v = 0;
  const char* end = word + std::strlen(word);
  auto r = std::from_chars(word, end, v);
  if (r.ec != std::errc() || r.ptr != end || v < 0) usageError(std::string(what) + ": '" + word + "' is not a number");
  return v;
}

double decimal(const char* word, const char* what) {
  double v = 0;
  const char* end = word + std::strlen(word);
  auto r = std::from_chars(word, end, v);
  if (r.ec != std::errc() || r.ptr != end || !(v >= 0) || !std::isfinite(v))
    usageError(std::string(what) + ": '" + word + "' is not a number");
  return v;
}

// A uniform draw in (0, 1].
double unit(std::mt19937_64& rng) { return 1.0 - std::uniform_real_distribution<double>(0.0, 1.0)(rng); }

Edges grid(int n, long long chords, std::mt19937_64& rng) {
  const int rows = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(n))));
  const int cols = (n + rows - 1) / rows;
  Edges e;
  e.reserve(static_cast<size_t>(2 * static_cast<long long>(n) + chords));
  for (int v = 0; v < n; v++) {
    const int c = v % cols;
    if (c + 1 < cols && v + 1 < n) e.push_back({v, v + 1});
    if (v + cols < n) e.push_back({v, v + cols});
  }
  std::uniform_int_distribution<int> pick(0, n - 1), step(-3, 3);
  for (long long k = 0; k < chords && n > 1; k++) {
    const int v = pick(rng);
    const int r = v / cols + step(rng), c = v % cols + step(rng);
    const long long u = static_cast<long long>(r) * cols + c;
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
  const double p = pairs > 0 ? std::min(1.0, m / pairs) : 0.0;
  std::bernoulli_distribution coin(p);
  Edges e;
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

Edges lattice(int cols, int rows, double keep, std::mt19937_64& rng) {
  Edges e;
  e.reserve(static_cast<size_t>(static_cast<double>(cols) * rows * (1 + keep) + 16));
  std::bernoulli_distribution kept(keep);
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < cols; c++) {
      const int v = r * cols + c;
      if (c + 1 < cols) e.push_back({v, v + 1});
      if (r + 1 < rows && kept(rng)) e.push_back({v, v + cols});
    }
  return e;
}

// The root of v's set, halving the path on the way.
int findRoot(std::vector<int>& up, int v) {
  while (up[v] != v) {
    up[v] = up[up[v]];
    v = up[v];
  }
  return v;
}

// Every component of e on n vertices but the largest tied to a random vertex of
// the largest by one edge, from a random vertex of its own.
void connect(Edges& e, int n, std::mt19937_64& rng) {
  std::vector<int> up(static_cast<size_t>(n));
  std::iota(up.begin(), up.end(), 0);
  for (auto [a, b] : e) up[findRoot(up, a)] = findRoot(up, b);
  std::vector<int> size(static_cast<size_t>(n), 0), members;
  for (int v = 0; v < n; v++) size[findRoot(up, v)]++;
  int largest = 0;
  for (int v = 0; v < n; v++)
    if (size[v] > size[largest]) largest = v;
  for (int v = 0; v < n; v++)
    if (findRoot(up, v) == largest) members.push_back(v);
  // A random vertex of each other component: the one of a random draw per vertex.
  std::vector<uint64_t> pick(static_cast<size_t>(n), 0);
  std::vector<int> chosen(static_cast<size_t>(n), -1);
  for (int v = 0; v < n; v++) {
    const int r = findRoot(up, v);
    if (r == largest) continue;
    const uint64_t draw = rng();
    if (chosen[r] < 0 || draw < pick[r]) {
      chosen[r] = v;
      pick[r] = draw;
    }
  }
  std::uniform_int_distribution<size_t> inLargest(0, members.size() - 1);
  for (int r = 0; r < n; r++)
    if (chosen[r] >= 0) e.push_back({chosen[r], members[inLargest(rng)]});
}

// Power-law weights for n vertices: the i-th proportional to
// (i + 1)^(-1 / (exponent - 1)), with the given mean.
std::vector<double> powerLawWeights(int n, double mean, double exponent) {
  std::vector<double> w(static_cast<size_t>(n));
  double sum = 0;
  for (int i = 0; i < n; i++) sum += w[i] = std::pow(i + 1.0, -1.0 / (exponent - 1.0));
  for (double& x : w) x *= mean * n / sum;
  return w;
}

// Chung-Lu on n vertices: vertex i's expected degree is its power-law weight
// w_i, and each pair u, v an edge
// with probability min(1, w_u w_v / sum w), drawn by skipping over the pairs that
// are not (the weights decrease, so the probabilities along a row do too); then
// made connected.
Edges chungLu(int n, double meanDegree, double exponent, std::mt19937_64& rng) {
  Edges e;
  if (n < 2) return e;
  const std::vector<double> w = powerLawWeights(n, meanDegree, exponent);
  const double total = meanDegree * n;
  e.reserve(static_cast<size_t>(total / 2 * 1.05 + n + 16));
  for (int u = 0; u + 1 < n && total > 0; u++) {
    long long v = u + 1;
    double p = std::min(1.0, w[u] * w[v] / total);
    while (v < n && p > 0) {
      if (p < 1) {
        const double skip = std::floor(std::log(unit(rng)) / std::log1p(-p));
        if (skip >= static_cast<double>(n - v)) break;
        v += static_cast<long long>(skip);
      }
      const double q = std::min(1.0, w[u] * w[v] / total);
      if (unit(rng) <= q / p) e.push_back({u, static_cast<int>(v)});
      p = q;
      v++;
    }
  }
  connect(e, n, rng);
  return e;
}

// Pendant trees of 1 to 5 vertices (each a random recursive tree) hung on random
// vertices of the core 0..core-1 until the vertices core..n-1 are used up; the
// vertices are then renumbered at random and the edges shuffled, so that neither
// the numbers nor the input order tell the hubs or the communities.
void hangAndShuffle(Edges& e, int core, int n, std::mt19937_64& rng) {
  std::uniform_int_distribution<int> inCore(0, std::max(0, core - 1)), treeSize(1, 5);
  for (int next = core; next < n;) {
    const int first = next, size = std::min(treeSize(rng), n - next);
    e.push_back({first, inCore(rng)});
    for (next = first + 1; next < first + size; next++)
      e.push_back({next, first + std::uniform_int_distribution<int>(0, next - first - 1)(rng)});
  }
  std::vector<int> label(static_cast<size_t>(n));
  std::iota(label.begin(), label.end(), 0);
  std::shuffle(label.begin(), label.end(), rng);
  for (auto& [u, v] : e) {
    u = label[u];
    v = label[v];
  }
  std::shuffle(e.begin(), e.end(), rng);
}

// The number of vertices of n left to the core when pendantShare of them hang.
int coreSize(int n, double pendantShare) {
  const int pendant = std::min(n - 1, static_cast<int>(std::llround(pendantShare * n)));
  return n - std::max(0, pendant);
}

// The Chung-Lu graph on the core, then the pendant trees.
Edges hubs(int n, double meanDegree, double exponent, double pendantShare, std::mt19937_64& rng) {
  const int core = coreSize(n, pendantShare);
  Edges e = chungLu(core, meanDegree, exponent, rng);
  hangAndShuffle(e, core, n, rng);
  return e;
}

// A social network's core on n vertices: communities and hubs. The communities,
// of sizes of density s^-2 from 20 to 2,500 vertices (the last one cut short),
// hold consecutive vertices; the power-law weights are dealt to the vertices at
// random. Each vertex sends a Poisson(w / 2) number of edges; each one stays in
// its community with probability 1 - mix, its far end drawn in proportion to w,
// and otherwise goes anywhere, its far end drawn in proportion to w^2: the edges
// between communities mostly end on the hubs, as in real social networks, whose
// few hubs are what holds the communities together. Self-loops and repeated edges
// (many at the hubs of small communities) are dropped; then made connected.
Edges socialCore(int n, double meanWeight, double exponent, double mix, std::mt19937_64& rng) {
  Edges e;
  if (n < 2) return e;
  std::vector<double> w = powerLawWeights(n, meanWeight, exponent);
  std::shuffle(w.begin(), w.end(), rng);
  // Community c is first[c] .. first[c + 1] - 1; a size drawn as a / (1 - u (1 - a / b))
  // for u uniform in [0, 1) has density s^-2 between a and b.
  const double a = 20, b = 2500;
  std::vector<int> first{0}, community(static_cast<size_t>(n));
  while (first.back() < n) {
    const double s = a / (1 - (1 - unit(rng)) * (1 - a / b));
    first.push_back(static_cast<int>(std::min<double>(n, first.back() + std::floor(s))));
  }
  for (size_t c = 0; c + 1 < first.size(); c++)
    for (int v = first[c]; v < first[c + 1]; v++) community[v] = static_cast<int>(c);
  // near[v], far[v]: the sums of w and of w^2 over 0..v-1.
  std::vector<double> near(static_cast<size_t>(n) + 1, 0.0), far(near);
  for (int v = 0; v < n; v++) {
    near[v + 1] = near[v] + w[v];
    far[v + 1] = far[v] + w[v] * w[v];
  }
  // A vertex of from..to-1 drawn in proportion to its share of sums.
  auto draw = [&rng](const std::vector<double>& sums, int from, int to) {
    const double x = sums[from] + (1 - unit(rng)) * (sums[to] - sums[from]);
    const auto it = std::upper_bound(sums.begin() + from + 1, sums.begin() + to + 1, x);
    return static_cast<int>(std::min<std::ptrdiff_t>(to - 1, it - sums.begin() - 1));
  };
  e.reserve(static_cast<size_t>(meanWeight * n / 2 * 1.05 + 16));
  std::bernoulli_distribution away(mix);
  for (int v = 0; v < n; v++) {
    const int c = community[v];
    const int k = w[v] > 0 ? std::poisson_distribution<int>(w[v] / 2)(rng) : 0;
    for (int j = 0; j < k; j++) {
      const int u = away(rng) ? draw(far, 0, n) : draw(near, first[c], first[c + 1]);
      if (u != v) e.push_back({std::min(u, v), std::max(u, v)});
    }
  }
  std::sort(e.begin(), e.end());
  e.erase(std::unique(e.begin(), e.end()), e.end());
  connect(e, n, rng);
  return e;
}

// The social core, then the pendant trees.
Edges social(int n, double meanWeight, double exponent, double mix, double pendantShare, std::mt19937_64& rng) {
  const int core = coreSize(n, pendantShare);
  Edges e = socialCore(core, meanWeight, exponent, mix, rng);
  hangAndShuffle(e, core, n, rng);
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
  long long m = -1, rows = -1, keep = 60, mix = 15;
  double degree = -1, exponent = -1, pendantShare = 20;  // -1: the kind's default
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
    } else if (std::strcmp(argv[i], "-rows") == 0) {
      rows = number(argv[++i], "-rows");
    } else if (std::strcmp(argv[i], "-keep") == 0) {
      keep = number(argv[++i], "-keep");
      if (keep > 100) usageError("-keep: a percentage, at most 100");
    } else if (std::strcmp(argv[i], "-deg") == 0) {
      degree = decimal(argv[++i], "-deg");
    } else if (std::strcmp(argv[i], "-exp") == 0) {
      exponent = decimal(argv[++i], "-exp");
      if (exponent <= 2 || exponent > 10) usageError("-exp: above 2 and at most 10");
    } else if (std::strcmp(argv[i], "-mix") == 0) {
      mix = number(argv[++i], "-mix");
      if (mix > 100) usageError("-mix: a percentage, at most 100");
    } else if (std::strcmp(argv[i], "-pendant") == 0) {
      pendantShare = decimal(argv[++i], "-pendant");
      if (pendantShare > 90) usageError("-pendant: a percentage, at most 90");
    } else {
      usageError(std::string("unknown option '") + argv[i] + "'");
    }
  }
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
    if (n > 100000) usageError("dense graphs of at most 100,000 vertices");
    e = dense(n, m >= 0 ? m : 1000000, rng);
  } else if (kind == "star") {
    vertices = n + 1;
    e = star(n);
  } else if (kind == "lattice") {
    const long long h = rows >= 0 ? rows : size;
    if (h > 0 && size > (50000000 - 1) / h) usageError("lattice: N x H at most 49,999,999 vertices");
    vertices = static_cast<int>(size * h);
    e = lattice(n, static_cast<int>(h), keep / 100.0, rng);
  } else if (kind == "hubs" || kind == "social") {
    const bool hubby = kind == "hubs";
    if (degree < 0) degree = hubby ? 4.5 : 6.8;
    if (exponent < 0) exponent = hubby ? 2.3 : 2.2;
    if (degree > 1000) usageError("-deg: at most 1000");
    if (degree * n / 2 > 2e9) usageError("too many edges");
    e = hubby ? hubs(n, degree, exponent, pendantShare / 100.0, rng)
              : social(n, degree, exponent, mix / 100.0, pendantShare / 100.0, rng);
  } else {
    usageError("unknown kind '" + kind + "'");
  }
  if (e.size() > 2000000000) usageError("too many edges");

  std::FILE* f = output != nullptr ? std::fopen(output, "wb") : stdout;
  if (f == nullptr) {
    std::fprintf(stderr, "ranvik-gengraph: cannot open '%s' for writing\n", output);
    return 1;
  }
  write(f, kind.c_str(), vertices, e, seed);
  if (std::fflush(f) != 0 || std::ferror(f) || (output != nullptr && std::fclose(f) != 0)) {
    std::fprintf(stderr, "ranvik-gengraph: error while writing\n");
    return 1;
  }
  return 0;
}
