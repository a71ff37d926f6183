// The compiled part of the Python package ranvik (imported as ranvik._ranvik):
// the library's graphs, solve, check, fill and option table over numpy arrays. The interpreter lock
// is released while the searches run; the callbacks take it back on the calling
// thread, where the cancel test also runs the interpreter's signal handlers, so
// that Ctrl-C ends a solve with its best tree.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ranvik/ranvik.h"

namespace py = pybind11;

namespace {

using Int64Array = py::array_t<int64_t, py::array::c_style | py::array::forcecast>;

py::array_t<int64_t> toArray(const std::vector<int>& values) {
  py::array_t<int64_t> a(static_cast<py::ssize_t>(values.size()));
  int64_t* out = a.mutable_data();
  for (size_t i = 0; i < values.size(); i++) out[i] = values[i];
  return a;
}

// A parent table (0-based, -1 for a root) as the library takes it; false when a
// value does not fit an int, which then is out of range for any graph.
bool toParents(const Int64Array& parents, std::vector<int>& out) {
  if (parents.ndim() != 1) throw py::value_error("parents must be a one-dimensional array");
  const int64_t* p = parents.data();
  out.resize(static_cast<size_t>(parents.shape(0)));
  bool fits = true;
  for (size_t v = 0; v < out.size(); v++) {
    fits = fits && p[v] >= INT32_MIN && p[v] <= INT32_MAX;
    out[v] = static_cast<int>(p[v]);
  }
  return fits;
}

ranvik::Graph graphFromEdges(int64_t n, const Int64Array& edges) {
  if (n < 0 || n > INT32_MAX) throw py::value_error("the number of vertices must be within 0..2147483647, not " + std::to_string(n));
  if (edges.ndim() != 2 || edges.shape(1) != 2) throw py::value_error("edges must be an array of shape (m, 2)");
  const int64_t* ends = edges.data();
  const int64_t m = edges.shape(0);
  py::gil_scoped_release unlocked;
  return ranvik::Graph::fromEdgeArray(static_cast<int>(n), ends, m);
}

// The distinct edges u < v of g, in the order of u then v.
py::array_t<int64_t> edgeArray(const ranvik::Graph& g) {
  std::vector<int> ends;
  {
    py::gil_scoped_release unlocked;
    for (int u = 0; u < g.vertices(); u++)
      for (int v : g.neighbours(u))
        if (v > u) {
          ends.push_back(u);
          ends.push_back(v);
        }
  }
  py::array_t<int64_t> a({static_cast<py::ssize_t>(ends.size() / 2), py::ssize_t{2}});
  int64_t* out = a.mutable_data();
  for (size_t i = 0; i < ends.size(); i++) out[i] = ends[i];
  return a;
}

ranvik::Method methodOf(const std::string& name) {
  if (name == "hybrid") return ranvik::Method::hybrid;
  if (name == "separators") return ranvik::Method::separators;
  if (name == "greedy") return ranvik::Method::greedy;
  throw py::value_error("method must be 'hybrid', 'separators' or 'greedy', not '" + name + "'");
}

// Runs the solve and returns (fields of the result, the exception a callback
// or a signal handler raised, or None). The caller attaches the result to that
// exception and raises it.
// The options named as the program names them (threads, runs, flushes, ratios,
// threshold and every other) come in named, for Options::set.
py::tuple solve(const ranvik::Graph& g, double timeLimit, double wallLimit, const py::object& seed,
                const std::string& method, bool exact, bool improve, int separatorRuns, bool flow,
                const std::vector<std::pair<std::string, std::string>>& named, const py::object& init,
                const py::object& progress, const py::object& cancel) {
  ranvik::Options o;
  o.timeLimit = timeLimit;
  o.wallLimit = wallLimit;
  o.randomSeed = seed.is_none();
  if (!o.randomSeed) o.seed = seed.cast<uint64_t>();
  o.method = methodOf(method);
  o.exact = exact;
  o.improve = improve;
  o.separatorRuns = separatorRuns;
  o.flow = flow;
  // The program's options by name, after the typed fields (ranvik.Error with the program's message).
  for (const auto& [name, value] : named) o.set(name, value);
  if (!init.is_none() && !toParents(init.cast<Int64Array>(), o.initialTree))
    throw py::value_error("init: a parent out of range");

  // Touched only with the interpreter lock held.
  py::object raised = py::none();
  auto keep = [&raised](py::error_already_set& e) {
    py::object value = e.value();
    if (e.trace() && value) PyException_SetTraceback(value.ptr(), e.trace().ptr());
    raised = value;
  };
  ranvik::Callbacks callbacks;
  if (!progress.is_none())
    callbacks.progress = [&](const ranvik::Progress& p) {
      py::gil_scoped_acquire locked;
      if (!raised.is_none()) return;
      try {
        progress(p.height, p.lowerBound, p.seconds);
      } catch (py::error_already_set& e) {
        keep(e);
      }
    };
  callbacks.cancel = [&]() {
    py::gil_scoped_acquire locked;
    if (!raised.is_none()) return true;
    try {
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
      if (!cancel.is_none()) {
        const py::object answer = cancel();
        const int yes = PyObject_IsTrue(answer.ptr());
        if (yes < 0) throw py::error_already_set();
        return yes == 1;
      }
    } catch (py::error_already_set& e) {
      keep(e);
      return true;
    }
    return false;
  };

  ranvik::Result r;
  {
    py::gil_scoped_release unlocked;
    r = ranvik::solve(g, o, callbacks);
  }
  // A signal that came after the last poll gets the tree too.
  if (raised.is_none() && PyErr_CheckSignals() != 0) {
    py::error_already_set e;
    keep(e);
  }
  py::dict fields;
  fields["parents"] = r.parents.empty() && g.vertices() > 0 ? py::object(py::none()) : py::object(toArray(r.parents));
  fields["height"] = r.height;
  fields["lower_bound"] = r.lowerBound;
  fields["proven"] = r.proven;
  fields["cancelled"] = r.cancelled || !raised.is_none();
  fields["runs"] = r.runs;
  fields["successful_runs"] = r.successfulRuns;
  fields["seconds"] = r.seconds;
  fields["out_of_memory"] = r.outOfMemory;
  fields["message"] = r.message;
  fields["seed"] = r.seed;
  return py::make_tuple(fields, raised);
}

// The elimination ordering of a tree found by solve (children before parents).
py::array_t<int64_t> order(const Int64Array& parents) {
  ranvik::Result r;
  const int64_t n = parents.ndim() == 1 ? parents.shape(0) : 0;
  if (!toParents(parents, r.parents)) throw py::value_error("parents: a value out of range");
  for (int p : r.parents)
    if (p < -1 || p >= n) throw py::value_error("parents: a value out of range");
  return toArray(r.order());
}

// The figures of the symbolic factorization of g eliminated in order, as a dict.
py::dict fill(const ranvik::Graph& g, const Int64Array& order) {
  if (order.ndim() != 1) throw py::value_error("the ordering must be one-dimensional");
  std::vector<int> o(static_cast<size_t>(order.shape(0)));
  const int64_t* raw = order.data();
  for (size_t k = 0; k < o.size(); k++) {
    if (raw[k] < 0 || raw[k] >= g.vertices())
      throw ranvik::Error("the ordering's entry " + std::to_string(k) + ": vertex " + std::to_string(raw[k]) +
                          " out of range 0.." + std::to_string(g.vertices() - 1));
    o[k] = static_cast<int>(raw[k]);
  }
  ranvik::Fill f;
  {
    py::gil_scoped_release unlocked;
    f = ranvik::fill(g, o);
  }
  py::dict d;
  d["nonzeros"] = f.nonzeros;
  d["fill"] = f.fill;
  d["flops"] = f.flops;
  d["height"] = f.height;
  d["front"] = f.front;
  return d;
}

// (True, height) for an elimination forest of g, else (False, what is wrong).
py::tuple check(const ranvik::Graph& g, const Int64Array& parents) {
  std::vector<int> p;
  const bool fits = toParents(parents, p);
  const int n = g.vertices();
  if (static_cast<int>(p.size()) != n)
    return py::make_tuple(false, "the tree has " + std::to_string(p.size()) + " vertices, the graph " + std::to_string(n));
  if (!fits) {
    const int64_t* raw = parents.data();
    for (int v = 0; v < n; v++)
      if (raw[v] < -1 || raw[v] >= n)
        return py::make_tuple(false, "parent " + std::to_string(raw[v]) + " of vertex " + std::to_string(v) +
                                         " out of range -1.." + std::to_string(n - 1));
  }
  int height = 0;
  std::string problem;
  {
    py::gil_scoped_release unlocked;
    problem = ranvik::check(g, p, &height);
  }
  if (problem.empty()) return py::make_tuple(true, height);
  return py::make_tuple(false, problem);
}

}  // namespace

PYBIND11_MODULE(_ranvik, m) {
  m.doc() = "ranvik's library: graphs, solve and check (use the package ranvik, not this module)";
  py::register_exception<ranvik::Error>(m, "Error", PyExc_ValueError);

  py::class_<ranvik::Graph>(m, "Graph", "An undirected graph on the vertices 0 .. n-1, read-only once built.")
      .def(py::init([](const py::object& n, const py::object& edges) {
             // The package's own reading of (n, edges): the same checks and messages as solve((n, edges)).
             const py::tuple read = py::module_::import("ranvik").attr("_graph")(py::make_tuple(n, edges));
             return read[0].cast<ranvik::Graph>();
           }),
           py::arg("n"), py::arg("edges"),
           "The graph of the edges (u, v) of vertices 0 <= u, v < n: an (m, 2) integer array or a list of pairs.")
      .def_property_readonly("n", &ranvik::Graph::vertices, "The number of vertices.")
      .def_property_readonly("m", &ranvik::Graph::edges, "The number of edges as given (repeats included).")
      .def("neighbours", &ranvik::Graph::neighbours, py::arg("v"), "The neighbours of v, sorted, without repeats.")
      .def("edges", &edgeArray, "The distinct edges u < v as an (m, 2) int64 array.")
      .def("__repr__", [](const ranvik::Graph& g) {
        return "<ranvik.Graph n=" + std::to_string(g.vertices()) + " m=" + std::to_string(g.edges()) + ">";
      });

  m.def("graph_from_edges", &graphFromEdges, py::arg("n"), py::arg("edges"));
  m.def(
      "read",
      [](const std::string& path, const std::string& format) {
        py::gil_scoped_release unlocked;
        return ranvik::Graph::read(path, format);
      },
      py::arg("path"), py::arg("format"));
  m.def("solve", &solve, py::arg("graph"), py::arg("time_limit"), py::arg("wall_limit"), py::arg("seed"),
        py::arg("method"), py::arg("exact"), py::arg("improve"), py::arg("separator_runs"), py::arg("flow"),
        py::arg("named"), py::arg("init"), py::arg("progress"), py::arg("cancel"));
  m.def("options", [] {
    py::list list;
    for (const ranvik::OptionInfo& o : ranvik::listOptions()) {
      py::dict d;
      d["name"] = o.name;
      d["argument"] = o.argument;
      d["kind"] = o.kind;
      d["group"] = o.group;
      d["default"] = o.defaultValue;
      d["values"] = o.values;
      d["help"] = o.help;
      d["program"] = o.programOnly;
      list.append(d);
    }
    return list;
  });
  m.def("order", &order, py::arg("parents"));
  m.def("check", &check, py::arg("graph"), py::arg("parents"));
  m.def("fill", &fill, py::arg("graph"), py::arg("order"));
  m.def("version", &ranvik::version);
}
