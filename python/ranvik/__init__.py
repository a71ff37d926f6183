"""ranvik: low elimination trees (tree-depth decompositions) of undirected graphs.

    import networkx as nx, ranvik
    r = ranvik.solve(nx.grid_2d_graph(6, 6), time_limit=5, seed=1)
    r.height, r.lower_bound, r.proven    # the tree's height, the proven bound
    r.parents                            # {node: parent node or None}
    r.order()                            # an elimination ordering, first eliminated first

A graph is a networkx graph (any hashable node labels; directed and multi-graphs
are taken as undirected), a scipy sparse matrix (the graph of A + A^T without the
diagonal), a pair (n, edges) with edges an (m, 2) integer array or a list of
pairs of vertices 0 .. n-1, or a ranvik.Graph from ranvik.read().

Ctrl-C during solve() ends the search with its best tree: the KeyboardInterrupt
raised carries that tree as its attribute `result`. An exception raised by the
progress or cancel callback ends the search the same way. The time limit is
processor time of the searches: a callback that sleeps lengthens the solve.
"""

import numbers
import os
import sys

import numpy as np

from . import _ranvik
from ._ranvik import Error, Graph

__all__ = ["solve", "read", "check", "Result", "Graph", "Error"]
__version__ = _ranvik.version()

_ACCEPTED = "a networkx graph, a scipy sparse matrix, (n, edges) or a ranvik.Graph"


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


def _graph(G, what="G"):
    """(ranvik.Graph, node labels or None) for any accepted input."""
    if isinstance(G, Graph):
        return G, None
    nx = _networkx()
    if nx is not None and isinstance(G, nx.Graph):
        labels = list(G)
        index = {v: i for i, v in enumerate(labels)}
        m = G.number_of_edges()
        flat = np.fromiter((index[x] for e in G.edges() for x in e[:2]), dtype=np.int64, count=2 * m)
        return _ranvik.graph_from_edges(len(labels), flat.reshape(m, 2)), labels
    if _is_sparse(G):
        return _matrix_graph(G), None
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
        p = self._index_parents
        if labels is None or p is None:
            self.parents = p
        else:
            self.parents = {v: (None if q < 0 else labels[q]) for v, q in zip(labels, p.tolist())}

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

    def to_networkx(self):
        """The tree as a networkx DiGraph, edges parent -> child, every vertex a node."""
        import networkx as nx

        p = self._tree().tolist()
        names = self._labels if self._labels is not None else range(len(p))
        T = nx.DiGraph()
        T.add_nodes_from(names)
        T.add_edges_from((names[q], names[v]) for v, q in enumerate(p) if q >= 0)
        return T

    def __repr__(self):
        state = "proven optimal" if self.proven else "cancelled" if self.cancelled else "not proven"
        return f"<ranvik.Result height={self.height} lower_bound={self.lower_bound} {state} runs={self.runs}>"


def _whole(name, value, low, high):
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        if isinstance(value, numbers.Real) and float(value).is_integer():
            value = int(value)
        else:
            raise TypeError(f"ranvik: {name} must be a whole number, not {value!r}")
    value = int(value)
    if not low <= value <= high:
        raise ValueError(f"ranvik: {name} must be within {low}..{high}, not {value}")
    return value


def solve(G, time_limit=30, seed=0, threads=1, runs=None, exact=True, progress=None, method="hybrid", init=None,
          cancel=None, improve=True, separator_runs=30, flushes=101, ratios=(5, 55), threshold=1, flow=True):
    """Searches low elimination trees of G and returns the best as a Result.

    time_limit  seconds of processor time per search thread (a whole number),
                not of wall time: see progress
    seed        seed of the random generator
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
                sleeps 1 s for each of 40 lower trees, 40 s for time_limit=1)
    method      "hybrid" (greedy and separator runs in turn), "separators" or "greedy"
    init        a tree to start from: parents as Result.parents gives them, or a Result
    cancel      called without arguments every few milliseconds; a true answer
                ends the solve, which returns its best tree (cancelled is True)
    improve, separator_runs, flushes, ratios (min, max percent), threshold, flow:
                the tuning values of the program's -no_improve, -sep_runs,
                -flushes, -ratios, -threshold and -no_flow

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
    int_max = 2**31 - 1
    if _whole("ratios", ratio_min, 1, 99) > _whole("ratios", ratio_max, 1, 99):
        raise ValueError(f"ranvik: ratios must be (min, max) with min <= max, not ({ratio_min}, {ratio_max})")
    args = dict(
        time_limit=_whole("time_limit", time_limit, 0, int_max),
        runs=-1 if runs is None else _whole("runs", runs, 0, int_max),
        seed=_whole("seed", seed, 0, 2**64 - 1),
        threads=_whole("threads", threads, 0, 1024),
        method=method,
        exact=bool(exact),
        improve=bool(improve),
        separator_runs=_whole("separator_runs", separator_runs, 1, int_max),
        flushes=_whole("flushes", flushes, 1, int_max),
        ratio_min=_whole("ratios", ratio_min, 1, 99),
        ratio_max=_whole("ratios", ratio_max, 1, 99),
        threshold=_whole("threshold", threshold, 0, int_max),
        flow=bool(flow),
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


def check(G, parents):
    """Checks a tree against G: (True, height) when parents is an elimination
    forest of G (every edge between an ancestor and a descendant, no cycle),
    else (False, what is wrong). parents as Result.parents gives them: a dict
    node -> parent node or None for networkx input, else a sequence of parents,
    -1 for a root."""
    graph, labels = _graph(G)
    try:
        p = _parent_array(parents, labels, graph.n, "parents")
    except ValueError as e:
        return False, str(e)
    return _ranvik.check(graph, p)
