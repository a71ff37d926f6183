// ranvik: low elimination trees (tree-depth decompositions) of undirected graphs.
//
// The library's public interface. A Graph is built from an edge list or read
// from a file; solve() searches elimination trees of it within a time limit or
// a run budget and returns the lowest one found, its height and the lower bound
// proven. Errors (a bad edge, an unreadable file, malformed input, invalid
// options) are thrown as ranvik::Error with a message that names the cause.
// Vertices are numbered from 0 everywhere, in trees (a parent per vertex, -1 for
// a root) and in messages alike.
//
// Solves are independent: any number may run at once in one process, each on
// its own graph or on the same one (a Graph is read-only once built). The
// library installs no signal handler; a caller that wants Ctrl-C to end a solve
// turns its signal into a cancel (Callbacks::cancel).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ranvik::detail {
struct Graph;        // the solver's own graph record
struct GraphAccess;  // how the library's functions reach it
}  // namespace ranvik::detail

namespace ranvik {

// A bad argument, an unreadable file or malformed input.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An undirected graph on the vertices 0 .. n-1.
class Graph {
 public:
  // The graph of the edges (u, v), 0 <= u, v < n. Repeated edges and self-loops
  // are tolerated, as the file readers tolerate them. Throws Error on a vertex
  // out of range or n < 0.
  static Graph fromEdges(int n, const std::vector<std::pair<int, int>>& edges);
  // The same from a flat array of 2m vertex numbers (u0, v0, u1, v1, ...).
  static Graph fromEdgeArray(int n, const int64_t* ends, int64_t m);
  // Reads a file in any supported format: PACE .gr, DIMACS, METIS .graph,
  // Matrix Market .mtx or a plain edge list, plain or gzip-compressed; format
  // "auto" tells them apart by the content, or names one ("gr", "dimacs",
  // "metis", "mtx", "edges"; the README's formats section has the rules).
  // Throws Error with the file name and line on malformed input.
  static Graph read(const std::string& path, const std::string& format = "auto");

  int vertices() const;
  int64_t edges() const;  // as counted by the reader (repeats included)
  // The neighbours of v (repeats and self-loops removed), for callers that map
  // the graph back.
  std::vector<int> neighbours(int v) const;


 private:
  friend struct detail::GraphAccess;
  explicit Graph(std::shared_ptr<const detail::Graph> g) : g_(std::move(g)) {}
  // The graph of pairs already checked (2m vertex numbers below n).
  static Graph fromPairs(int n, const std::vector<int>& pairs);
  std::shared_ptr<const detail::Graph> g_;
};

// The construction methods: the program's -hybrid (the default), -separe and
// -greedy, each described by its row of listOptions() (ranvik --help) and at
// length in docs/design.md.
enum class Method {
  hybrid,
  separators,
  greedy,
};

struct Result;

// What solve() may spend and how it searches. validate() (called by solve)
// throws Error naming the first bad field.
//
// The typed fields below reach the main options; set() reaches every option of
// the solver by the program's name. Both write the same settings: solve() maps
// the typed fields first, then applies what set() was given, in the order it was
// given, so a value given to set() wins over a typed field whenever either was
// written (set("flushes", "50") over flushes = 80; set("s", "7") over seed and
// randomSeed, and Result::seed is then 7).
struct Options {
  // The typed fields, each the program's option named at its end (defaults
  // as its listing gives them).
  // Seconds of processor time per search thread, 0 or more (to the microsecond:
  // 0.5 is half a second): -time.
  double timeLimit = 30;
  // Wall seconds of the whole solve, whatever the processor time, the load and
  // the number of threads; 0 or less for none. At the limit the searches stop
  // as at Callbacks::cancel and solve() returns the best tree (at least a
  // depth-first-search forest). Under a run budget a wall limit that is reached
  // makes the tree depend on the timing; one that is not reached changes nothing: -wall.
  double wallLimit = 0;
  // Tree constructions at most (split among the threads), -1 for no budget. With
  // a budget the engines count their work instead of reading the clock: the
  // same graph, options and seed give the same tree: -runs.
  int64_t runs = -1;
  // Seed of the random generators. Result::seed reports the seed used, which
  // with the same runs, threads and graph gives the same tree again: -s.
  uint64_t seed = 0;
  // true: solve() draws the seed at random, within 0 .. 2147483647 so that the
  // program's -s can repeat it too, and seed is not read.
  bool randomSeed = false;
  int threads = 1;  // searches at once, 0 to 1024; 0 is one per available core: -threads
  Method method = Method::hybrid;  // -hybrid, -separe, -greedy
  bool exact = true;    // exact search and annealing on small graphs, stop at a proven optimum; false: -no_exact
  bool improve = true;  // improvement of every built tree; false: -no_improve
  // Tuning (see docs/options.md; the defaults are the measured best).
  int separatorRuns = 30;  // separator-search runs per separator, at least 1: -sep_runs
  int flushes = 101;       // flushes per separator-search run, at least 1: -flushes
  int ratioMin = 5, ratioMax = 55;  // admitted sides of a separation, percent, 1 <= min <= max <= 99: -ratios
  int threshold = 1;       // percent a run may exceed the lowest height before it is abandoned: -threshold
  bool flow = true;        // the flow engine on large sets; false: -no_flow
  // A tree to start from, empty for none: the parent of each vertex, -1 for a
  // root, as Result::parents holds it. solve() checks it (Error when it is not
  // an elimination forest of the graph), and the result is never higher.
  std::vector<int> initialTree;

  // Starts from the best tree of an earlier solve of the same graph (from none
  // when that solve found none): a warm start, or a solve resumed.
  void startFrom(const Result& earlier);
  void validate() const;

  // Sets an option of the solver by the program's name without its dash
  // ("flushes", "no_flow", "ratios", "time"; listOptions() gives them all) from
  // its value as the program reads it: set("flushes", "50"), set("time", "0.5"),
  // set("ratios", "10 40") (two numbers apart by spaces). A switch takes no
  // value, "1" or "true" to be given; "0" or "false" leaves it out (nothing is
  // recorded), as a switch left off the command line: set("no_flow"). Throws
  // Error with the program's message for a bad value, as the program prints it
  // after "ranvik: " ("option -flushes: the number of flushes must be at least
  // 1"); for an unknown name ("unknown option 'x'"); and for an option of the
  // program alone (its files and printing: file, format, save_solution, init,
  // trace, progress, help, ...), which the library refuses by name.
  void set(const std::string& name, const std::string& value = "");
  // What set() was given, in order: (name, value) as it was passed.
  std::vector<std::pair<std::string, std::string>> named;
};

// One option of the program ranvik, as its --help-all lists it: the table that
// the program's parser, the listings, Options::set and the Python module share.
struct OptionInfo {
  std::string name;      // without the dashes, as Options::set takes it: "flushes", "help-all"
  std::string argument;  // as the listings show it: "<nb flushes>", "<min> <max>"; "" for a switch
  // What the value is: "switch", "integer", "integers" (two), "seconds" (a
  // decimal number) or "word".
  std::string kind;
  std::string group;         // "Input and output", "Time and runs", "Methods", "Tuning" or "Ablation"
  // As the listings show it; "on" or "off" for a switch; "" for none. The
  // program's seed is the calendar time ("s": "the current time"); a solve's is
  // Options::seed.
  std::string defaultValue;
  std::string values;        // what the argument admits: "1..2147483647", "1..99 1..99", "decimal seconds"
  std::string help;          // the listing's sentence
  bool programOnly = false;  // the program's own (files, printing): Options::set refuses it
};

// Every option of the program, in the order of its --help-all.
std::vector<OptionInfo> listOptions();

// A lower tree found during a solve.
struct Progress {
  int height;      // the new best height
  int lowerBound;  // the greatest lower bound proven so far
  double seconds;  // wall seconds since the solve started
};

// The callbacks run on the thread that called solve(), while the searches go
// on in threads of their own. The time limit is the searches' processor time:
// the time a callback takes is not counted, and solve() returns only once every
// lower tree has been reported, so slow callbacks make a solve last longer
// than its limit. Options::wallLimit bounds the solve in wall time instead: the
// lower trees still to be reported when it passes are dropped (the result
// holds the best), so solve() returns about when it passes, once the callback
// running then has returned. An exception thrown by a callback ends the solve: solve()
// then throws CallbackError, which holds the best tree and the exception.
struct Callbacks {
  // Called for every lower tree, in the order they were found.
  std::function<void(const Progress&)> progress;
  // Polled every few milliseconds; true ends the solve, which then returns its
  // best tree at once (as SIGTERM does for the program).
  std::function<bool()> cancel;
};

struct Result {
  // The best tree: the parent of each vertex, -1 for a root (empty when no tree
  // was found: greedy runs that all failed, or a time limit or budget of 0).
  std::vector<int> parents;
  int height = 0;           // its height; vertices() + 1 when no tree was found
  int lowerBound = 0;       // proven lower bound of the tree depth
  bool proven = false;      // height == lowerBound: the tree is optimal
  bool cancelled = false;   // ended by Callbacks::cancel (or by a callback that threw)
  int64_t runs = 0;         // tree constructions made
  int64_t successfulRuns = 0;
  double seconds = 0.0;     // wall seconds of the solve
  // Memory ran out (the program's exit status 3): searches stopped early, and
  // the tree is the best found until then, or the depth-first-search forest
  // when none had been found. message then says so in the program's words
  // ("ranvik: memory ran out: ..."); it is empty otherwise.
  bool outOfMemory = false;
  std::string message;
  // The seed the solve used: Options::seed, or the one drawn for randomSeed.
  uint64_t seed = 0;

  // An elimination ordering whose elimination tree is no higher than the tree:
  // children before parents (a postorder), first eliminated first.
  std::vector<int> order() const;
  // The ordering as the two arrays of a fill-reducing ordering: the
  // permutation perm, where perm[k] is the vertex eliminated k-th (order()
  // itself: row k of the reordered matrix is row perm[k] of the matrix), and
  // its inverse iperm, where iperm[v] is the step at which vertex v is
  // eliminated (iperm[perm[k]] == k).
  std::vector<int> permutation() const { return order(); }
  std::vector<int> inversePermutation() const;
};

// Thrown by solve() when a callback threw: the solve stopped at once, and
// result is its best tree until then (cancelled set). The callback's exception
// is nested in it: e.rethrow_nested() (or std::rethrow_if_nested(e)) throws it
// again; what() is "a callback ended the solve: " and that exception's what().
class CallbackError : public std::runtime_error, public std::nested_exception {
 public:
  // Made while the callback's exception is being handled (it is nested then).
  CallbackError(const std::string& what, Result result) : std::runtime_error(what), result(std::move(result)) {}
  Result result;
};

// Searches low elimination trees of g. Throws Error on invalid options or an
// invalid initial tree, CallbackError when a callback threw; std::bad_alloc
// only when not even the first tree fits (memory that runs out later is said in
// Result::outOfMemory).
Result solve(const Graph& g, const Options& options = Options(), const Callbacks& callbacks = Callbacks());

// Checks parents (parent of each vertex, -1 for a root) against g: "" when it is
// an elimination forest of g (each vertex once, every edge between an ancestor
// and a descendant, no cycle), and then its height in *height; otherwise what is
// wrong, the vertices numbered from 0 as in parents.
std::string check(const Graph& g, const std::vector<int>& parents, int* height = nullptr);

// The figures of the symbolic Cholesky factorization L L^T of a symmetric
// matrix whose pattern is the graph's (the diagonal and the two entries of
// each edge), with rows and columns permuted by an elimination ordering. Counts
// of column j of L include its diagonal entry.
struct Fill {
  int64_t nonzeros = 0;  // entries of L
  int64_t fill = 0;      // entries of L that are zero in the matrix: nonzeros - n - (distinct edges)
  double flops = 0.0;    // the sum over the columns of L of the square of their entry counts
  int height = 0;        // height of the elimination tree of the ordering
  int front = 0;         // the most entries of a column of L: the order of the largest frontal matrix
};

// The symbolic factorization of g eliminated in order (order[k] is the vertex
// eliminated k-th: Result::permutation(), or any other ordering of the n
// vertices), in time near-linear in the edges whatever the fill. Throws Error
// when order is not a permutation of 0 .. n-1.
Fill fill(const Graph& g, const std::vector<int>& order);

// The library's version, as "0.9.0"; the program's --version and the Python
// package's metadata give the same.
const char* version();

}  // namespace ranvik
