"""ranvik: low elimination trees (tree-depth decompositions) of undirected graphs.

    import networkx as nx, ranvik
    r = ranvik.solve(nx.grid_2d_graph(6, 6), time_limit=5, seed=1)
    r.height, r.lower_bound, r.proven    # the tree's height, the proven bound
    r.parents                            # {node: parent node or None}
    r.order()                            # an elimination ordering, first eliminated first

A graph is a networkx graph (any hashable node labels; directed and multi-graphs
are taken as undirected), a scipy sparse matrix (the graph of A + A^T without the
diagonal), a dense square numpy array (the graph of its nonzero off-diagonal
entries, which must form a symmetric pattern), a pair (n, edges) with edges an
(m, 2) integer array or a list of pairs of vertices 0 .. n-1, or a ranvik.Graph
(ranvik.Graph(n, edges), ranvik.read(path)). Vertex i of a networkx graph is
its i-th node in list(G), in the numbered outputs (permutation(), write()).

For sparse-matrix work, r.permutation() and r.inverse_permutation() give the
ordering as perm and iperm (A[perm][:, perm] is the reordered matrix), and
ranvik.fill(A, r) the figures of its symbolic Cholesky factorization.

Ctrl-C during solve() ends the search with its best tree: the KeyboardInterrupt
raised carries that tree as its attribute `result`. An exception raised by the
progress or cancel callback ends the search the same way. The time limit is
processor time of the searches: a callback that sleeps lengthens the solve.
"""

import collections
import gc
import itertools
import math
import numbers
import os
import re
import sys
import sysconfig


def _import_failure(error):
    """The error to raise when the compiled module or numpy cannot be imported:
    under an interpreter the module was not built for, one that says which it
    was built for and how to build it for this one; else error itself."""
    try:
        from ._build import PYTHON, PYTHON_VERSION
    except ImportError:
        return error
    here = os.path.dirname(os.path.abspath(__file__))
    wanted = "_ranvik" + (sysconfig.get_config_var("EXT_SUFFIX") or ".so")
    built = sorted(f for f in os.listdir(here) if f.startswith("_ranvik."))
    if wanted not in built:
        why = f"needs {wanted}, and the package holds {', '.join(built) or 'no compiled module'}"
    elif os.path.realpath(sys.executable) != os.path.realpath(PYTHON):
        why = f"cannot import it: {error}"
    else:
        return error
    version = ".".join(map(str, sys.version_info[:3]))
    return ImportError(
        f"ranvik was built for Python {PYTHON_VERSION} ({PYTHON}); this interpreter, Python {version} "
        f"({sys.executable}), {why}. To build ranvik for this one, from its source folder: "
        f"'{sys.executable} -m pip install --no-build-isolation .' (with numpy and pybind11 for it), or "
        f"'cmake -S . -B build -DPython3_EXECUTABLE={sys.executable}'"
    )


try:
    import numpy as np

    from . import _ranvik
except ImportError as e:
    _failure = _import_failure(e)
    if _failure is e:
        raise
    raise _failure from None  # the import error itself names a wrong cause

from ._ranvik import Error, Graph

__all__ = ["solve", "options", "read", "check", "fill", "draw", "Fill", "Result", "Option", "Graph", "Error"]
__version__ = _ranvik.version()

_ACCEPTED = "a networkx graph, a scipy sparse matrix, a square numpy array, (n, edges) or a ranvik.Graph"


# A graph of networkx or a matrix of scipy exists only once its package is
# imported: the packages are looked up, never imported here.
def _networkx():
    return sys.modules.get("networkx")


def _is_sparse(G):
    sparse = sys.modules.get("scipy.sparse")
    return sparse is not None and sparse.issparse(G)


_INT64 = np.iinfo(np.int64)


def _integer_array(x, message):
    """x as an array of integers: of a numpy integer type, or of Python integers
    (objects) where numpy would make floats of them (integers beyond int64
    among others). An empty x is an int64 array; otherwise TypeError with
    message, in which {} is the type found."""
    a = x if isinstance(x, np.ndarray) else np.asarray(x)
    if a.size == 0:
        return a.astype(np.int64)
    if a.dtype.kind in "iu":
        return a
    if a.dtype == object or (a.dtype.kind == "f" and not isinstance(x, np.ndarray)):
        exact = a if a.dtype == object else np.array(x, dtype=object)
        whole = (isinstance(v, numbers.Integral) and not isinstance(v, bool) for v in exact.flat)
        if exact.shape == a.shape and all(whole):
            return exact
    raise TypeError(message.format(a.dtype))


def _fits_int64(a):
    if a.dtype == object:
        return all(_INT64.min <= v <= _INT64.max for v in a.flat)
    return a.dtype.kind != "u" or a.max() <= np.uint64(_INT64.max)


def _first_outside(a, low, high):
    """The position (in the logical order) and the value of the first entry
    outside low..high (low <= 0) of a, an unsigned or object array of integers
    that int64 cannot hold all of."""
    flat = a.ravel()
    if a.dtype == object:
        return next((i, int(v)) for i, v in enumerate(flat) if not low <= v <= high)
    # Compared as unsigned numbers: as floats, 2^63 - 1 and 2^63 would be one.
    i = int(np.flatnonzero(flat > np.uint64(high))[0]) if high >= 0 else 0
    return i, int(flat[i])


def _edge_array(edges, n):
    """edges as a C-contiguous (m, 2) int64 array; TypeError unless integers,
    ranvik.Error, in the library's words, for a vertex that int64 cannot hold."""
    a = _integer_array(edges, "ranvik: edges must hold integers, not {}")
    if a.size == 0 and a.ndim < 2:
        a = a.reshape(0, 2)
    if a.ndim != 2 or a.shape[1] != 2:
        raise ValueError(f"ranvik: edges must have the shape (m, 2), not {a.shape}")
    if not _fits_int64(a):
        # The library names the first vertex out of range, which may fit int64.
        i, v = _first_outside(a, 0, n - 1)
        raise Error(f"edge {i // 2}: vertex {v} out of range 0..{n - 1}")
    return np.ascontiguousarray(a, dtype=np.int64)


def _matrix_graph(A):
    """The graph of the pattern of A + A^T, the diagonal left out."""
    if len(A.shape) != 2 or A.shape[0] != A.shape[1]:
        raise ValueError(f"ranvik: the matrix must be square, not {' x '.join(map(str, A.shape))}")
    n = int(A.shape[0])
    coo = A.tocoo()
    rows = coo.row.astype(np.int64)
    cols = coo.col.astype(np.int64)
    off = rows != cols
    lo = np.minimum(rows[off], cols[off])
    hi = np.maximum(rows[off], cols[off])
    keys = np.unique(lo * n + hi)
    edges = np.empty((keys.size, 2), dtype=np.int64)
    edges[:, 0] = keys // n if n else keys
    edges[:, 1] = keys % n if n else keys
    return _ranvik.graph_from_edges(n, edges)


def _dense_graph(A):
    """The graph of the nonzero off-diagonal entries of a square array, whose
    pattern must be symmetric."""
    if A.ndim != 2 or A.shape[0] != A.shape[1]:
        raise ValueError(f"ranvik: the matrix must be square, not {' x '.join(map(str, A.shape))}")
    if A.dtype.kind not in "biufc":
        raise TypeError(f"ranvik: a matrix must hold numbers, not {A.dtype}")
    n = A.shape[0]
    pattern = A != 0
    np.fill_diagonal(pattern, False)
    lower = np.tril(pattern)
    upper = np.triu(pattern).T
    if not np.array_equal(lower, upper):
        i, j = (int(x[0]) for x in np.nonzero(lower != upper))  # lower: i > j
        one, other = ((i, j), (j, i)) if lower[i, j] else ((j, i), (i, j))
        raise ValueError(
            f"ranvik: the matrix's pattern must be symmetric: entry {one} is nonzero, entry {other} is 0 "
            "(A + A.T has a symmetric pattern)"
        )
    rows, cols = np.nonzero(np.triu(pattern))
    return _ranvik.graph_from_edges(n, np.stack([rows, cols], axis=1).astype(np.int64))


def _networkx_edges(G, labels):
    """The edges of a networkx graph as an (m, 2) array of node positions, the
    edges G.edges() gives in its order. From the adjacency dict in one pass
    where G is a plain graph whose nodes it lists in order (the nodes'
    positions then need no dictionary when they are 0 .. n-1)."""
    n = len(labels)
    adj = getattr(G, "_adj", None)
    if G.is_multigraph() or type(adj) is not dict or list(adj) != labels:
        index = {v: i for i, v in enumerate(labels)}
        m = G.number_of_edges()
        flat = np.fromiter((index[x] for e in G.edges() for x in e[:2]), dtype=np.int64, count=2 * m)
        return flat.reshape(m, 2)
    rows = list(adj.values())
    degree = np.fromiter(map(len, rows), dtype=np.int64, count=n)
    ends = itertools.chain.from_iterable(rows)
    if labels != list(range(n)):
        ends = map({v: i for i, v in enumerate(labels)}.__getitem__, ends)
    heads = np.fromiter(ends, dtype=np.int64, count=int(degree.sum()))
    tails = np.repeat(np.arange(n, dtype=np.int64), degree)
    if not G.is_directed():  # each edge once, from the earlier end, as G.edges() gives it
        keep = tails <= heads
        tails, heads = tails[keep], heads[keep]
    return np.stack([tails, heads], axis=1)


def _graph(G, what="G"):
    """(ranvik.Graph, node labels or None) for any accepted input."""
    if isinstance(G, Graph):
        return G, None
    nx = _networkx()
    if nx is not None and isinstance(G, nx.Graph):
        labels = list(G)
        return _ranvik.graph_from_edges(len(labels), _networkx_edges(G, labels)), labels
    if _is_sparse(G):
        return _matrix_graph(G), None
    if isinstance(G, np.ndarray) and G.ndim == 2:
        return _dense_graph(G), None
    if isinstance(G, tuple) and len(G) == 2:
        n, edges = G
        if not isinstance(n, numbers.Integral) or isinstance(n, bool):
            raise TypeError(f"ranvik: in (n, edges), n must be an integer, not {type(n).__name__}")
        if isinstance(edges, (str, bytes, dict, set)) or not hasattr(edges, "__len__"):
            raise TypeError(
                f"ranvik: in (n, edges), edges must be an (m, 2) array or a list of pairs, not {type(edges).__name__}"
            )
        n = int(n)
        if not 0 <= n <= 2**31 - 1:  # before the edges, which are checked against it
            raise ValueError(f"the number of vertices must be within 0..2147483647, not {n}")
        return _ranvik.graph_from_edges(n, _edge_array(edges, n)), None
    raise TypeError(f"ranvik: {what} must be {_ACCEPTED}, not {type(G).__module__}.{type(G).__qualname__}")


def _parent_array(parents, labels, n, what):
    """The 0-based parent array (-1 for a root) of a tree given by labels or
    indices; raises ValueError naming what is wrong."""
    if labels is not None:
        if not isinstance(parents, dict):
            raise TypeError(f"ranvik: {what} must be a dict node -> parent node or None, not {type(parents).__name__}")
        index = {v: i for i, v in enumerate(labels)}
        out = np.empty(n, dtype=np.int64)
        for i, v in enumerate(labels):
            if v not in parents:
                raise ValueError(f"no parent given for node {v!r}")
            p = parents[v]
            if p is None:
                out[i] = -1
            elif p in index:
                out[i] = index[p]
            else:
                raise ValueError(f"the parent {p!r} of node {v!r} is not a node")
        if len(parents) != n:
            extra = next(k for k in parents if k not in index)
            raise ValueError(f"{extra!r} is not a node")
        return out
    if isinstance(parents, dict):
        raise TypeError(f"ranvik: {what} must be a sequence of parents (-1 for a root), not a dict")
    a = _integer_array(parents, f"ranvik: {what} must hold integers (-1 for a root), not {{}}")
    if a.ndim != 1:
        raise ValueError(f"ranvik: {what} must be one-dimensional, not of shape {a.shape}")
    if not _fits_int64(a):
        i, v = _first_outside(a, -1, n - 1)
        raise ValueError(f"parent {v} of vertex {i} out of range -1..{n - 1}")
    return np.ascontiguousarray(a, dtype=np.int64)


class Result:
    """The best tree of a solve.

    height       its height (n + 1 when no tree was found, then parents is None)
    lower_bound  the proven lower bound of the tree-depth
    proven       height == lower_bound: the tree is optimal
    cancelled    ended by Ctrl-C, the cancel callback or an exception of a callback
    runs         tree constructions made (successful_runs of them gave a tree)
    seconds      wall seconds of the solve
    parents      numpy int64 array, the parent of each vertex, -1 for a root;
                 for networkx input a dict node -> parent node or None
    out_of_memory  memory ran out (the program's exit status 3): searches
                 stopped early, and the tree is the best found until then, or
                 the depth-first-search forest when none had been found
    message      then the program's line about it ("ranvik: memory ran out: ..."),
                 else ""
    seed         the seed the solve used (the one drawn for seed=None): solve()
                 with this seed and the same runs, threads and graph gives this
                 tree again, and so does the program ranvik with -s and -runs
    """

    def __init__(self, fields, labels):
        self._labels = labels
        self._index_parents = fields["parents"]
        self.height = fields["height"]
        self.lower_bound = fields["lower_bound"]
        self.proven = fields["proven"]
        self.cancelled = fields["cancelled"]
        self.runs = fields["runs"]
        self.successful_runs = fields["successful_runs"]
        self.seconds = fields["seconds"]
        self.out_of_memory = fields["out_of_memory"]
        self.message = fields["message"]
        self.seed = fields["seed"]
        p = self._index_parents
        if labels is None or p is None:
            self.parents = p
        else:
            parent_of = labels + [None]  # a root's -1 gives None
            self.parents = dict(zip(labels, map(parent_of.__getitem__, p.tolist())))

    def _tree(self):
        if self._index_parents is None:
            raise ValueError("ranvik: no tree was found (a time limit or run budget of 0, or greedy runs that all failed)")
        return self._index_parents

    def order(self):
        """An elimination ordering, first eliminated first, whose elimination
        tree is no higher than this tree (children before parents): a list of
        nodes for networkx input, a numpy array of vertices otherwise."""
        o = _ranvik.order(self._tree())
        return o if self._labels is None else [self._labels[i] for i in o.tolist()]

    def permutation(self):
        """The ordering of order() as METIS gives one, its perm: perm[k] is the
        vertex eliminated k-th, and A[perm][:, perm] is the reordered matrix (row
        k of it is row perm[k] of A). A numpy int64 array of vertices, for
        networkx input the positions of the nodes in list(G)."""
        return _ranvik.order(self._tree())

    def inverse_permutation(self):
        """The inverse of permutation(), METIS's iperm: iperm[v] is the step at
        which vertex v is eliminated, iperm[perm[k]] == k (row v of A is row
        iperm[v] of the reordered matrix). A numpy int64 array."""
        perm = self.permutation()
        iperm = np.empty_like(perm)
        iperm[perm] = np.arange(len(perm), dtype=perm.dtype)
        return iperm

    def to_networkx(self):
        """The tree as a networkx DiGraph, edges parent -> child, every vertex a node."""
        import networkx as nx

        p = self._tree()
        names = self._labels if self._labels is not None else range(len(p))
        children = np.flatnonzero(p >= 0)
        parents = p[children].tolist()
        children = children.tolist()
        if self._labels is not None:
            parents, children = map(names.__getitem__, parents), map(names.__getitem__, children)
        T = nx.DiGraph()
        # The graph's dictionaries hold no cycle: the collector, which would
        # scan every object of the process again and again while they are
        # made (three quarters of the time beside a graph of 1M edges), waits.
        collecting = gc.isenabled()
        gc.disable()
        try:
            T.add_nodes_from(names)
            T.add_edges_from(zip(parents, children))
        finally:
            if collecting:
                gc.enable()
        return T

    def write(self, path):
        """Writes the tree to path in the solution format of the program ranvik
        (which ranvik-check and the program's -init read): the height on the
        first line, then the parent of each vertex 1 .. n on a line of its own,
        numbered from 1, 0 for a root (vertex i + 1 is the i-th node of list(G)
        for networkx input)."""
        p = self._tree()
        with open(path, "w") as f:
            f.write(f"{self.height}\n")
            if len(p):
                f.write("\n".join(map(str, (p + 1).tolist())))
                f.write("\n")

    def __repr__(self):
        state = "proven optimal" if self.proven else "cancelled" if self.cancelled else "not proven"
        return f"<ranvik.Result height={self.height} lower_bound={self.lower_bound} {state} runs={self.runs}>"


Option = collections.namedtuple("Option", ["name", "argument", "kind", "group", "default", "values", "help", "program"])
Option.__doc__ = """One option of the program ranvik, as its --help-all lists it.

    name      its name without the dash, the keyword of solve(): "flushes"
    argument  the argument as the listing shows it ("<nb flushes>"), "" for a switch
    kind      "switch", "integer", "integers" (two), "seconds" or "word"
    group     the listing's group: "Time and runs", "Methods", "Tuning", ...
    default   as the listing shows it; "on" or "off" for a switch; "" for none
    values    what the argument admits ("1..2147483647"), "" for a switch
    help      the listing's sentence
    program   the program's own (files, printing): solve() refuses it
    """


def options():
    """Every option of the program ranvik, in the order of its --help-all, as
    Option tuples (name, argument, kind, group, default, values, help,
    program): the one table that the program, the C++ library and solve()
    read. Each option whose program is False is a keyword of solve()."""
    return [Option(**o) for o in _ranvik.options()]


_OPTIONS = {o.name: o for o in options()}


def _table_default(name):
    """The default of an option of numbers as the table gives it: an int, a
    float, or a tuple of ints for two."""
    words = [int(w) if re.fullmatch(r"-?\d+", w) else float(w) for w in _OPTIONS[name].default.split()]
    return words[0] if len(words) == 1 else tuple(words)


def _seconds(name, value, none_allowed=False):
    """A number of seconds (int or float, finite, at least 0), as a float."""
    if none_allowed and value is None:
        return 0.0
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        what = "a number of seconds or None" if none_allowed else "a number of seconds"
        raise TypeError(f"ranvik: {name} must be {what}, not {value!r}")
    value = float(value)
    if not (math.isfinite(value) and value >= 0):
        raise ValueError(f"ranvik: {name} must be a finite number of seconds, at least 0, not {value!r}")
    return value


def _integer(name, value):
    """A whole number (an int, or a float without a fraction), as an int."""
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        if isinstance(value, numbers.Real) and float(value).is_integer():
            return int(value)
        raise TypeError(f"ranvik: {name} must be a whole number, not {value!r}")
    return int(value)


def _whole(name, value, low, high):
    value = _integer(name, value)
    if not low <= value <= high:
        raise ValueError(f"ranvik: {name} must be within {low}..{high}, not {value}")
    return value


def _option_value(name, value):
    """The value of an option of the program as its command line reads it (the
    text Options::set takes), or None for a switch left out. TypeError for an
    unknown name or a value of the wrong type; the value's range is the
    library's to check, with the program's message."""
    option = _OPTIONS.get(name)
    if option is None:
        raise TypeError(f"ranvik: solve() got an unknown option {name!r} (ranvik.options() lists them)")
    if option.program:
        return ""  # refused by name by the library
    if option.kind == "switch":
        if not isinstance(value, (bool, np.bool_)):
            raise TypeError(f"ranvik: {name} is a switch: True gives it, False leaves it out, not {value!r}")
        return "1" if value else None
    if option.kind == "integers":
        try:
            first, second = value
        except (TypeError, ValueError):
            what = f"a pair {option.argument} of whole numbers"
            raise TypeError(f"ranvik: {name} must be {what}, not {value!r}") from None
        return f"{_integer(name, first)} {_integer(name, second)}"
    if option.kind == "seconds":
        if isinstance(value, bool) or not isinstance(value, numbers.Real):
            raise TypeError(f"ranvik: {name} must be a number of seconds, not {value!r}")
        if isinstance(value, numbers.Integral):
            return str(int(value))
        return np.format_float_positional(float(value), trim="-")
    return str(_integer(name, value))


def solve(G, time_limit=_table_default("time"), seed=0, threads=_table_default("threads"), runs=None, exact=True,
          progress=None, method="hybrid", init=None, cancel=None, improve=True,
          separator_runs=_table_default("sep_runs"), flushes=_table_default("flushes"),
          ratios=_table_default("ratios"), threshold=_table_default("threshold"), flow=True, wall_limit=None,
          **named):
    """Searches low elimination trees of G and returns the best as a Result.

    time_limit  seconds of processor time per search thread (int or float,
                e.g. 0.5; to the microsecond), not of wall time: see progress
    wall_limit  wall seconds of the whole solve (int or float), whatever the
                processor time, the load and the number of threads, or None
                (or 0) for none; at the limit the searches stop as at cancel
                and solve() returns the best tree (at least a depth-first
                forest); lower trees not yet given to progress then are dropped.
                Under a run budget a wall limit that is reached makes the tree
                depend on the timing; one not reached changes nothing
    seed        seed of the random generator, a whole number 0 .. 2^64 - 1, or
                None for a seed drawn at random (0 .. 2^31 - 1, which the
                program's -s takes too); Result.seed says which was used
    threads     searches at once, 0 for one per available core
    runs        run budget (tree constructions at most), None for none; with a
                budget the same G, options and seed give the same tree, the
                tree the program ranvik gives with -runs and -s
    exact       exact search and annealing on small graphs, stop at a proven optimum
    progress    called as progress(height, lower_bound, seconds) for every lower
                tree, on the calling thread, while the searches go on; the time
                it takes is not counted in time_limit, and solve() returns only
                once every lower tree has been reported: a progress that sleeps
                or waits makes the solve last longer than time_limit (one that
                sleeps 1 s for each of 40 lower trees, 40 s for time_limit=1);
                wall_limit bounds that too
    method      "hybrid" (the default), "separators" or "greedy": the program's
                -hybrid, -separe and -greedy, described in the list below
    init        a tree to start from: parents as Result.parents gives them, or a Result
    cancel      called without arguments every few milliseconds; a true answer
                ends the solve, which returns its best tree (cancelled is True)
    improve, separator_runs, flow: the program's -no_improve (improve=False),
                -sep_runs and -no_flow (flow=False)

    Every option of the program's solver is a keyword too, by its name without
    the dash (listed below; ranvik.options() gives each): threads, runs,
    flushes, ratios (min, max) and threshold above among them. A switch is
    True to be given (no_flow=True; False leaves it out), two numbers a pair,
    seconds an int or a float. They write what the parameters above write,
    after them and in the order given (time=5 wins over time_limit), but
    threads, runs, flushes, ratios and threshold come last (runs=50 bounds
    the first phase of auto=True, as -auto -runs 50 does). A value the
    program refuses raises ranvik.Error (a ValueError) with the program's
    message; the program's own options (files, printing) are refused. (The
    program's seed is the current time; solve()'s is the seed parameter's.)

    Ctrl-C (or an exception raised by progress or cancel) ends the solve: the
    exception is raised with the best tree attached as its attribute `result`.
    Memory that runs out during the solve does not raise: the Result says so
    (out_of_memory, message) and holds the best tree until then.
    Errors: TypeError for an input of the wrong type, ValueError (ranvik.Error
    for what the library refuses) for bad values.
    """
    graph, labels = _graph(G)
    if progress is not None and not callable(progress):
        raise TypeError("ranvik: progress must be callable or None")
    if cancel is not None and not callable(cancel):
        raise TypeError("ranvik: cancel must be callable or None")
    if not isinstance(method, str):
        raise TypeError(f"ranvik: method must be a string, not {type(method).__name__}")
    try:
        ratio_min, ratio_max = ratios
    except (TypeError, ValueError):
        raise TypeError("ranvik: ratios must be a pair (min, max) of percents") from None
    # The program's options by name, as Options::set takes them: the keywords
    # in their order, then the parameters of the same names.
    given = [(name, _option_value(name, value)) for name, value in named.items()]
    given += [("threads", str(_integer("threads", threads))), ("flushes", str(_integer("flushes", flushes))),
              ("ratios", f"{_integer('ratios', ratio_min)} {_integer('ratios', ratio_max)}"),
              ("threshold", str(_integer("threshold", threshold)))]
    if runs is not None:
        given.append(("runs", str(_integer("runs", runs))))
    int_max = 2**31 - 1
    args = dict(
        time_limit=_seconds("time_limit", time_limit),
        wall_limit=_seconds("wall_limit", wall_limit, none_allowed=True),
        seed=None if seed is None else _whole("seed", seed, 0, 2**64 - 1),
        method=method,
        exact=bool(exact),
        improve=bool(improve),
        separator_runs=_whole("separator_runs", separator_runs, 1, int_max),
        flow=bool(flow),
        named=[(name, value) for name, value in given if value is not None],
    )
    if init is not None:
        if isinstance(init, Result):
            init = init._tree()
            if len(init) != graph.n:
                raise ValueError(f"ranvik: init: the tree has {len(init)} vertices, the graph {graph.n}")
        else:
            try:
                init = _parent_array(init, labels, graph.n, "init")
            except ValueError as e:
                raise ValueError(f"ranvik: init: {e}") from None
        valid, why = _ranvik.check(graph, init)
        if not valid:
            raise ValueError(f"ranvik: init is not an elimination tree of G: {why}")
    fields, raised = _ranvik.solve(graph, init=init, progress=progress, cancel=cancel, **args)
    result = Result(fields, labels)
    if raised is not None:
        raised.result = result
        raise raised
    return result


def _options_listing():
    """The options of the solver as solve()'s docstring lists them, by group."""
    import textwrap

    lines, group = [], None
    for o in options():
        if o.program:
            continue
        if o.group != group:
            group = o.group
            lines.append(f"\n    {group}:")
        head = f"{o.name}=True" if o.kind == "switch" else f"{o.name}={o.argument}"
        values = o.values if o.values != "-2147483648..2147483647" else ""  # any int: not worth a line
        facts = "; ".join(f for f in (o.default and f"default {o.default}", values) if f)
        text = o.help + (f" ({facts})" if facts else "")
        lines.append(textwrap.fill(text, width=100, initial_indent=f"      {head:<26}", subsequent_indent=" " * 32))
    return "\n".join(lines)


if solve.__doc__:  # not under python -OO
    solve.__doc__ += "\n    The options of the program's solver (ranvik --help-all):\n" + _options_listing() + "\n"


def read(path, format="auto"):
    """Reads a graph file: PACE .gr, DIMACS, METIS .graph, Matrix Market .mtx or
    a plain edge list, plain or gzip-compressed; format "auto" tells them apart
    by the content, or names one ("gr", "dimacs", "metis", "mtx", "edges"). Returns a ranvik.Graph, which
    solve() and check() take (its n, m and edges() give it back as arrays).
    OSError when the file cannot be opened, ranvik.Error (a ValueError) with the
    file and line on malformed input."""
    path = os.fspath(path)
    if not isinstance(path, str):
        path = os.fsdecode(path)
    if not isinstance(format, str):
        raise TypeError(f"ranvik: format must be a string, not {type(format).__name__}")
    with open(path, "rb"):
        pass
    return _ranvik.read(path, format)


# The library's messages that name vertices: about a tree, an edge and a
# cycle; about an ordering, one of its entries.
_EDGE_MESSAGE = re.compile(r"edge (\d+)-(\d+): (.*)")
_CYCLE_MESSAGE = re.compile(r"(cycle in the parent links: )([\d >-]+?)( -> \.\.\. \(\d+ vertices\))?")
_ENTRY_MESSAGE = re.compile(r"(the ordering's entry \d+: )vertex (\d+)( .*)")


def _in_labels(message, labels):
    """A message of the library with its vertices named by their labels."""
    name = lambda i: repr(labels[int(i)])
    edge = _EDGE_MESSAGE.fullmatch(message)
    if edge:
        return f"edge {name(edge[1])}-{name(edge[2])}: {edge[3]}"
    entry = _ENTRY_MESSAGE.fullmatch(message)
    if entry:
        return f"{entry[1]}node {name(entry[2])}{entry[3]}"
    cycle = _CYCLE_MESSAGE.fullmatch(message)
    if cycle:
        return cycle[1] + " -> ".join(map(name, cycle[2].split(" -> "))) + (cycle[3] or "")
    return message


def check(G, parents):
    """Checks a tree against G: (True, height) when parents is an elimination
    forest of G (every edge between an ancestor and a descendant, no cycle),
    else (False, what is wrong). parents as Result.parents gives them: a dict
    node -> parent node or None for networkx input, else a sequence of parents,
    -1 for a root. What is wrong names the nodes of a networkx graph by their
    labels (their repr), the vertices of other input by their numbers from 0."""
    graph, labels = _graph(G)
    try:
        p = _parent_array(parents, labels, graph.n, "parents")
    except ValueError as e:
        return False, str(e)
    valid, answer = _ranvik.check(graph, p)
    if not valid and labels is not None:
        answer = _in_labels(answer, labels)
    return valid, answer


Fill = collections.namedtuple("Fill", ["nonzeros", "fill", "flops", "height", "front"])
Fill.__doc__ = """The symbolic Cholesky factorization L L^T of a matrix under an ordering.

    nonzeros  entries of L, its diagonal included
    fill      entries of L that are zero in the matrix (nonzeros - n - edges)
    flops     the operation count: the sum over the columns of L of the
              square of their entries (a float)
    height    height of the elimination tree of the ordering: the longest
              chain of columns that must be factored one after the other
    front     the most entries of a column of L: the order of the largest
              frontal matrix of a multifrontal factorization
    """


def fill(G, order):
    """The figures of the symbolic Cholesky factorization of G's matrix under
    an elimination ordering, as a Fill (nonzeros, fill, flops, height, front).

    G       as solve() takes it; the matrix has G's pattern: the diagonal and
            the two entries of each edge (for a matrix A, the pattern of A + A^T)
    order   a Result (its permutation()), or an ordering, first eliminated
            first: perm as METIS's NodeND gives it and as Result.permutation()
            does, so that A[perm][:, perm] is the matrix factored; for networkx
            input a sequence of the nodes (as Result.order() gives them)

    The time is near-linear in the edges, however large the fill. ValueError
    (ranvik.Error) when order is not an ordering of all vertices once each."""
    graph, labels = _graph(G)
    if isinstance(order, Result):
        perm = order.permutation()
        if len(perm) != graph.n:
            raise ValueError(f"ranvik: the ordering has {len(perm)} vertices, the graph {graph.n}")
    elif labels is not None:
        index = {v: i for i, v in enumerate(labels)}
        try:
            perm = np.fromiter(map(index.__getitem__, order), dtype=np.int64)
        except KeyError as e:
            raise ValueError(f"ranvik: the ordering names {e.args[0]!r}, which is not a node") from None
    else:
        a = _integer_array(order, "ranvik: the ordering must hold integers, not {}")
        if a.ndim != 1:
            raise ValueError(f"ranvik: the ordering must be one-dimensional, not of shape {a.shape}")
        if not _fits_int64(a):
            i, v = _first_outside(a, 0, graph.n - 1)
            raise Error(f"the ordering's entry {i}: vertex {v} out of range 0..{graph.n - 1}")
        perm = np.ascontiguousarray(a, dtype=np.int64)
    try:
        return Fill(**_ranvik.fill(graph, perm))
    except Error as e:
        if labels is None:
            raise
        raise Error(_in_labels(str(e), labels)) from None


def _levels(parents):
    """(x, level) of each vertex of a forest drawn by levels: a root on level
    1, a child one level below its parent; the leaves one unit apart in the
    order of a depth-first walk, every other vertex above the middle of its
    outermost children, so that no two edges cross."""
    order = _ranvik.order(parents).tolist()  # children before parents, subtrees contiguous
    p = parents.tolist()
    n = len(p)
    level = [0] * n
    for v in reversed(order):
        level[v] = 1 if p[v] < 0 else level[p[v]] + 1
    x = [0.0] * n
    low, high = [None] * n, [0.0] * n
    leaves = 0
    for v in order:
        if low[v] is None:
            x[v] = float(leaves)
            leaves += 1
        else:
            x[v] = (low[v] + high[v]) / 2
        q = p[v]
        if q >= 0:
            if low[q] is None:
                low[q] = x[v]
            high[q] = x[v]
    return np.array(x), np.array(level)


def draw(result, ax=None, labels=None):
    """Draws the tree of a Result with matplotlib, by levels: the roots on
    top, each vertex one level below its parent, the levels numbered on the
    left (the lowest is the height). labels: write each vertex's name (its
    label for networkx input) beside it; by default when there are at most 60.
    Returns the matplotlib Axes (a new figure's when ax is None):

        ranvik.draw(r).figure.savefig("tree.png")
    """
    import matplotlib.pyplot as plt
    from matplotlib.collections import LineCollection

    p = result._tree()
    x, level = _levels(p)
    if ax is None:
        ax = plt.figure(figsize=(min(16, 4 + 0.15 * max(len(p), 1) ** 0.75), min(12, 2 + 0.3 * result.height)))
        ax = ax.add_subplot()
    children = np.flatnonzero(p >= 0)
    ends = np.stack([np.stack([x[children], level[children]], 1), np.stack([x[p[children]], level[p[children]]], 1)], 1)
    ax.add_collection(LineCollection(ends, colors="0.55", linewidths=0.8, zorder=1))
    ax.scatter(x, level, s=max(4, 40 - len(p) // 20), zorder=2)
    if labels if labels is not None else len(p) <= 60:
        names = result._labels if result._labels is not None else range(len(p))
        for xi, yi, name in zip(x.tolist(), level.tolist(), names):
            ax.annotate(str(name), (xi, yi), xytext=(3, -3), textcoords="offset points", fontsize=7, rotation=-40,
                        rotation_mode="anchor", ha="left", va="top")
    ax.set_ylim(result.height + 0.5, 0.5)
    ax.set_xlim(-1, max(x.max(initial=0) + 1, 1))
    ax.set_xticks([])
    ax.set_ylabel("level")
    ax.set_title(f"elimination tree: height {result.height}, {len(p)} vertices")
    return ax