"""The Python package ranvik: inputs, results, callbacks, interrupts, errors,
and the same trees as the program ranvik. Run by ctest (test "python") with
PYTHONPATH at the build's python folder and RANVIK_PROGRAM naming the program."""
import gzip
import importlib.metadata
import inspect
import os
import re
import shutil
import signal
import subprocess
import sys
import sysconfig
import threading
import time
from pathlib import Path

import networkx as nx
import numpy as np
import pytest
import scipy.sparse as sp

import ranvik

SOURCE = Path(os.environ.get("RANVIK_SOURCE_DIR", Path(__file__).resolve().parents[2]))


def tree_height(n, edges, parents):
    """The height of the forest parents (-1 for a root) after checking, on its
    own, that it is an elimination forest of the graph; fails the test if not."""
    parents = [int(p) for p in parents]
    assert len(parents) == n and all(-1 <= p < n for p in parents)
    children = [[] for _ in range(n)]
    for v, p in enumerate(parents):
        if p >= 0:
            children[p].append(v)
    enter, leave, depth = [0] * n, [0] * n, [0] * n
    clock = 0
    for root in (v for v in range(n) if parents[v] == -1):
        depth[root] = 1
        stack = [(root, 0)]
        while stack:
            v, i = stack.pop()
            if i == 0:
                clock += 1
                enter[v] = clock
            if i < len(children[v]):
                stack.append((v, i + 1))
                c = children[v][i]
                depth[c] = depth[v] + 1
                stack.append((c, 0))
            else:
                leave[v] = clock
    assert clock == n, "cycle in the parent links"
    for u, v in edges:
        assert (enter[u] <= enter[v] <= leave[u]) or (enter[v] <= enter[u] <= leave[v]), (
            f"edge {u}-{v}: neither end is an ancestor of the other")
    return max(depth, default=0)


def ordering_height(n, edges, order):
    """The height of the elimination tree of an ordering (first eliminated
    first), by union-find over the eliminated vertices."""
    position = {v: i for i, v in enumerate(order)}
    assert sorted(position) == list(range(n))
    neighbours = [[] for _ in range(n)]
    for u, v in edges:
        neighbours[u].append(v)
        neighbours[v].append(u)
    parent = [-1] * n
    root = list(range(n))

    def find(x):
        while root[x] != x:
            root[x] = root[root[x]]
            x = root[x]
        return x

    for v in order:
        for u in neighbours[v]:
            if position[u] < position[v]:
                r = find(u)
                if r != v:
                    parent[r] = v
                    root[r] = v
    depth = [0] * n
    for v in reversed(order):
        depth[v] = 1 + (depth[parent[v]] if parent[v] >= 0 else 0)
    return max(depth, default=0)


def random_edges(n, m, seed):
    rng = np.random.default_rng(seed)
    e = rng.integers(0, n, size=(m, 2))
    return e[e[:, 0] != e[:, 1]]


def write_gr(path, n, edges):
    with open(path, "w") as f:
        f.write(f"p tdp {n} {len(edges)}\n")
        for u, v in edges:
            f.write(f"{u + 1} {v + 1}\n")


def index_parents(G, parents):
    nodes = list(G)
    index = {v: i for i, v in enumerate(nodes)}
    return [-1 if parents[v] is None else index[parents[v]] for v in nodes]


def index_edges(G):
    index = {v: i for i, v in enumerate(G)}
    return [(index[u], index[v]) for u, v in G.edges()]


# Labels of every kind, and graphs whose edges come in both directions or twice.
def labelled_graph():
    G = nx.relabel_nodes(nx.grid_2d_graph(5, 6), lambda xy: xy if sum(xy) % 3 else f"v{xy}")
    G.add_edge(frozenset({1, 2}), (0, 0))
    G.add_edge(7, "v(0, 0)")
    G.add_node(3.5)  # an isolated node
    return G


@pytest.mark.parametrize(
    "make",
    [labelled_graph, lambda: nx.DiGraph(labelled_graph()), lambda: nx.MultiGraph(labelled_graph())],
    ids=["graph", "digraph", "multigraph"],
)
def test_networkx_input_maps_labels_back(make):
    G = make()
    U = nx.Graph(G)
    r = ranvik.solve(G, runs=20, seed=3)
    assert set(r.parents) == set(G)
    assert all(p is None or p in G for p in r.parents.values())
    height = tree_height(len(U), index_edges(U), index_parents(U, r.parents))
    assert height == r.height and r.lower_bound <= r.height
    assert ranvik.check(U, r.parents) == (True, r.height)

    order = r.order()
    assert sorted(map(repr, order)) == sorted(map(repr, G))
    index = {v: i for i, v in enumerate(U)}
    assert ordering_height(len(U), index_edges(U), [index[v] for v in order]) <= r.height
    position = {v: i for i, v in enumerate(order)}
    assert all(p is None or position[v] < position[p] for v, p in r.parents.items())

    T = r.to_networkx()
    assert isinstance(T, nx.DiGraph) and set(T) == set(G)
    assert set(T.edges()) == {(p, v) for v, p in r.parents.items() if p is not None}


@pytest.mark.parametrize("form", ["csr", "csc", "coo", "lil", "csr_array"])
def test_sparse_matrix_is_the_graph_of_a_plus_a_transposed(form):
    n = 60
    e = random_edges(n, 150, seed=5)
    # Only one triangle holds each entry, with the diagonal and explicit repeats.
    rows = np.concatenate([e.min(axis=1), np.arange(n), e[:10, 0].clip(max=n - 1)])
    cols = np.concatenate([e.max(axis=1), np.arange(n), e[:10, 1]])
    A = sp.coo_matrix((np.ones(len(rows)), (rows, cols)), shape=(n, n))
    A = sp.csr_array(A) if form == "csr_array" else A.asformat(form)
    r = ranvik.solve(A, runs=3, seed=2, exact=False)
    assert isinstance(r.parents, np.ndarray) and r.parents.dtype.kind == "i"
    assert tree_height(n, e.tolist(), r.parents) == r.height
    same = ranvik.solve((n, np.unique(np.sort(e, axis=1), axis=0)), runs=3, seed=2, exact=False)
    assert np.array_equal(r.parents, same.parents)
    assert ordering_height(n, e.tolist(), r.order().tolist()) <= r.height


@pytest.mark.parametrize("dtype", [bool, np.int8, np.float64, np.complex128])
def test_dense_array_is_the_graph_of_its_nonzero_entries(dtype):
    G = nx.relabel_nodes(nx.random_regular_graph(3, 30, seed=4), {v: 29 - v for v in range(30)})
    A = nx.to_numpy_array(G, nodelist=range(30), weight=None).astype(dtype)
    np.fill_diagonal(A, 1)  # the diagonal is no edge
    r = ranvik.solve(A, runs=5, seed=2)
    assert isinstance(r.parents, np.ndarray)
    edges = sorted(map(sorted, G.edges()))
    assert np.array_equal(r.parents, ranvik.solve((30, edges), runs=5, seed=2).parents)
    assert tree_height(30, edges, r.parents) == r.height


@pytest.mark.parametrize(
    "A, error, message",
    [
        (np.ones((3, 4)), ValueError, "square, not 3 x 4"),
        (np.array([[0, 1, 2], [1, 0, 0], [0, 0, 0]]), ValueError,
         "pattern must be symmetric: entry \\(0, 2\\) is nonzero, entry \\(2, 0\\) is 0"),
        (np.array([[0, 0], [5, 0]]), ValueError, "entry \\(1, 0\\) is nonzero, entry \\(0, 1\\) is 0"),
        (np.array([["a", "b"], ["b", "a"]]), TypeError, "must hold numbers, not <U1"),
    ],
)
def test_dense_arrays_refused(A, error, message):
    with pytest.raises(error, match=message):
        ranvik.solve(A, runs=1)


def test_graph_constructor():
    e = random_edges(30, 60, seed=6)
    g = ranvik.Graph(30, e)
    assert (g.n, g.m) == (30, len(e)) and np.array_equal(g.edges(), np.unique(np.sort(e, axis=1), axis=0))
    assert ranvik.Graph(3, [(0, 1)]).neighbours(1) == [0] and ranvik.Graph(n=2, edges=[]).m == 0
    assert np.array_equal(ranvik.solve(g, runs=4, seed=3).parents, ranvik.solve((30, e), runs=4, seed=3).parents)
    with pytest.raises(ranvik.Error, match="edge 0: vertex 3 out of range 0..2"):
        ranvik.Graph(3, [(0, 3)])
    with pytest.raises(TypeError, match="edges must hold integers, not float64"):
        ranvik.Graph(3, [(0.0, 1.0)])
    with pytest.raises(TypeError, match="n must be an integer, not str"):
        ranvik.Graph("3", [])


# Nodes in an order of their own, integer labels not 0 .. n-1 and others, a
# self-loop: the edges reach the library as G.edges() gives them, in its order.
@pytest.mark.parametrize(
    "make",
    [
        lambda: nx.gnm_random_graph(80, 200, seed=3),
        lambda: nx.relabel_nodes(nx.gnm_random_graph(80, 200, seed=3), lambda v: (v * 7) % 80),
        lambda: nx.relabel_nodes(nx.gnm_random_graph(80, 200, seed=3), lambda v: 1000 + v),
        lambda: nx.relabel_nodes(nx.gnm_random_graph(80, 200, seed=3), lambda v: f"n{v}"),
        lambda: nx.DiGraph(nx.gnm_random_graph(80, 200, seed=3, directed=True)),
        lambda: nx.MultiGraph(labelled_graph()),
        lambda: nx.subgraph_view(nx.gnm_random_graph(90, 230, seed=3), filter_node=lambda v: v % 9 != 4),
    ],
    ids=["integers", "integers-shuffled", "integers-shifted", "strings", "digraph", "multigraph", "view"],
)
def test_networkx_edges_in_their_order(make):
    G = make()
    if not nx.is_frozen(G):
        G.add_edge(list(G)[5], list(G)[5])  # a self-loop
    index = {v: i for i, v in enumerate(G)}
    edges = [(index[e[0]], index[e[1]]) for e in G.edges()]
    r = ranvik.solve(G, runs=4, seed=5)
    same = ranvik.solve((len(index), edges), runs=4, seed=5)
    assert index_parents(G, r.parents) == same.parents.tolist()


def test_matrix_edge_cases():
    with pytest.raises(ValueError, match="square, not 3 x 4"):
        ranvik.solve(sp.csr_matrix((3, 4)))
    r = ranvik.solve(sp.identity(5, format="csr"), runs=1)  # the diagonal only: 5 isolated vertices
    assert r.height == 1 and list(r.parents) == [-1] * 5


def test_edge_arrays_of_every_kind_give_the_same_tree():
    n = 40
    e = random_edges(n, 100, seed=9)
    forms = [e, e.astype(np.int32), e.astype(np.uint16), e.tolist(), [tuple(x) for x in e.tolist()], np.asfortranarray(e)]
    trees = [ranvik.solve((n, f), runs=15, seed=4).parents for f in forms]
    for t in trees:
        assert np.array_equal(t, trees[0])
    assert tree_height(n, e.tolist(), trees[0]) == ranvik.check((n, e), trees[0])[1]


@pytest.mark.parametrize(
    "graph, height",
    [((0, []), 0), ((5, []), 1), ((5, np.empty((0, 2), dtype=np.int64)), 1), ((3, [(1, 1)]), 1), ((np.int64(2), [[0, 1], [1, 0]]), 2)],
)
def test_small_graphs(graph, height):
    r = ranvik.solve(graph, runs=3)
    assert r.height == height and len(r.parents) == int(graph[0])
    assert not r.out_of_memory and r.message == ""
    assert ranvik.check(graph, r.parents) == (True, height)


@pytest.mark.parametrize(
    "G, message",
    [
        ({0: [1]}, "networkx graph, a scipy sparse matrix, a square numpy array, \\(n, edges\\) or a ranvik.Graph, not "
                   "builtins.dict"),
        ("g.gr", "not builtins.str"),
        (None, "not builtins.NoneType"),
        (np.ones(3), "not numpy.ndarray"),  # a matrix has two dimensions
        ([(0, 1), (1, 2)], "not builtins.list"),
        ((3.0, [(0, 1)]), "n must be an integer, not float"),
        ((True, [(0, 1)]), "n must be an integer, not bool"),
        ((3, [(0.0, 1.0)]), "edges must hold integers, not float64"),
        ((3, "01"), "edges must be an \\(m, 2\\) array or a list of pairs, not str"),
        ((3, 7), "not int"),
    ],
)
def test_wrong_input_type_is_a_type_error(G, message):
    with pytest.raises(TypeError, match=message):
        ranvik.solve(G, runs=1)
    with pytest.raises(TypeError):
        ranvik.check(G, [])


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda: ranvik.solve((3, [(0, 1, 2)])), ValueError, "shape \\(m, 2\\), not \\(1, 3\\)"),
        (lambda: ranvik.solve((3, [(0, 3)])), ranvik.Error, "edge 0: vertex 3 out of range 0..2"),
        (lambda: ranvik.solve((-1, [])), ValueError, "number of vertices"),
        (lambda: ranvik.solve((3, []), method="fast"), ValueError, "method must be 'hybrid', 'separators' or 'greedy'"),
        (lambda: ranvik.solve((3, []), threads=-1), ValueError, "threads must be within 0..1024"),
        (lambda: ranvik.solve((3, []), time_limit="1.5"), TypeError, "time_limit must be a number of seconds"),
        (lambda: ranvik.solve((3, []), time_limit=-0.5), ValueError, "time_limit must be a finite number"),
        (lambda: ranvik.solve((3, []), time_limit=float("nan")), ValueError, "time_limit must be a finite number"),
        (lambda: ranvik.solve((3, []), wall_limit="1"), TypeError, "wall_limit must be a number of seconds or None"),
        (lambda: ranvik.solve((3, []), wall_limit=float("inf")), ValueError, "wall_limit must be a finite number"),
        (lambda: ranvik.solve((3, []), wall_limit=True), TypeError, "wall_limit must be a number of seconds"),
        (lambda: ranvik.solve((3, []), runs="10"), TypeError, "runs must be a whole number"),
        (lambda: ranvik.solve((3, []), ratios=(60, 50)), ValueError,
         "option -ratios: the smallest side 60 is above the largest 50"),
        (lambda: ranvik.solve((3, []), progress=5), TypeError, "progress must be callable"),
        # Vertices of unsigned arrays that int64 cannot hold are named as they are.
        (lambda: ranvik.solve((3, np.array([[0, 2**63]], dtype=np.uint64))), ranvik.Error,
         "edge 0: vertex 9223372036854775808 out of range 0..2"),
        (lambda: ranvik.solve((3, np.array([[0, 1], [1, 5], [2**64 - 1, 0]], dtype=np.uint64))), ranvik.Error,
         "edge 1: vertex 5 out of range 0..2"),
        (lambda: ranvik.solve((3, [(0, 1), (2, 2**64)])), ranvik.Error,
         "edge 1: vertex 18446744073709551616 out of range"),
        (lambda: ranvik.solve((3, [(0, 1)]), init=np.array([1, 2**63, 1], dtype=np.uint64)), ValueError,
         "init: parent 9223372036854775808 of vertex 1 out of range -1..2"),
    ],
)
def test_bad_values(call, error, message):
    with pytest.raises(error, match=message):
        call()


def _within(values):
    low, high = (int(x) for x in values.split(".."))
    return min(max(1, low), high)


def _outside(values):
    low, high = (int(x) for x in values.split(".."))
    return high + 1 if high < 2**31 - 1 else low - 1 if low > -(2**31) else 2**31


def _valid_and_refused(option):
    """A value of the option that the program takes, and one it refuses, as
    keywords of solve() and as the program's words."""
    if option.kind == "switch":
        return True, None
    if option.kind == "seconds":
        return 0.5, 1e-7
    if option.kind == "integers":
        first, second = option.values.split()
        return (_within(first), _within(second)), (_outside(first), _within(second))
    assert option.kind == "integer", option
    return _within(option.values), _outside(option.values)


def _words(name, value):
    values = value if isinstance(value, tuple) else (value,)
    return [f"-{name}"] + [np.format_float_positional(v, trim="-") if isinstance(v, float) else str(v) for v in values]


SOLVER_OPTIONS = [o for o in ranvik.options() if not o.program]


def test_options_are_the_program_s_listing():
    listed = {o.name for o in ranvik.options()}
    assert {"flushes", "no_flow", "ratios", "time", "s", "threads", "anneal_keep_share", "help-all", "file"} <= listed
    assert len(SOLVER_OPTIONS) > 30
    flushes = next(o for o in ranvik.options() if o.name == "flushes")
    assert flushes == ranvik.Option("flushes", "<nb flushes>", "integer", "Tuning", "101", "1..2147483647",
                                    "flushes per separator-search run, at least 1", False)
    # The parameters of the same names take the table's defaults.
    defaults = {o.name: o.default for o in ranvik.options()}
    params = inspect.signature(ranvik.solve).parameters
    assert params["flushes"].default == int(defaults["flushes"])
    assert params["ratios"].default == tuple(int(x) for x in defaults["ratios"].split())
    assert params["time_limit"].default == int(defaults["time"])
    assert params["separator_runs"].default == int(defaults["sep_runs"])
    # The docstring lists every option of the solver, with its help.
    for o in SOLVER_OPTIONS:
        assert f"      {o.name}=" in ranvik.solve.__doc__, o.name
    assert next(o for o in ranvik.options() if o.name == "hybrid").help.split()[0] in ranvik.solve.__doc__


# Every option of the solver is a keyword of solve(): a value the program takes
# is accepted, and one it refuses raises ValueError with the program's message.
@pytest.mark.parametrize("option", SOLVER_OPTIONS, ids=[o.name for o in SOLVER_OPTIONS])
def test_every_option_of_the_program_is_a_keyword(option):
    good, bad = _valid_and_refused(option)
    G = (6, [(0, 1), (1, 2), (2, 3), (3, 4), (4, 5)])
    r = ranvik.solve(G, time_limit=0.2, **{option.name: good})
    assert ranvik.check(G, r.parents) == (True, r.height)
    if bad is None:
        with pytest.raises(TypeError, match=f"ranvik: {option.name} is a switch"):
            ranvik.solve(G, **{option.name: 2})
        return
    with pytest.raises(ValueError) as refused:
        ranvik.solve(G, **{option.name: bad})
    assert isinstance(refused.value, ranvik.Error)
    if PROGRAM and os.path.exists(PROGRAM):
        said = subprocess.run([PROGRAM, *_words(option.name, bad)], stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True).stderr
        assert str(refused.value) == said.removeprefix("ranvik: ").rstrip("\n")
    else:
        assert str(refused.value).startswith(f"option -{option.name}")


def test_options_by_name_beside_the_parameters():
    G = (40, random_edges(40, 100, seed=5).tolist())
    # Applied after the parameters: s over seed, time over time_limit.
    r = ranvik.solve(G, runs=3, seed=9, s=11, no_exact=True)
    assert (r.runs, r.seed) == (3, 11)
    assert ranvik.solve(G, seed=None, s=11, runs=2, no_exact=True).seed == 11
    # runs comes after the keywords: it bounds auto's first phase, as -auto -runs 4.
    assert ranvik.solve(G, auto=True, runs=4, no_exact=True).runs == 4
    # A switch False is left out.
    left_out = ranvik.solve(G, runs=2, seed=1, no_flow=False)
    assert left_out.parents.tolist() == ranvik.solve(G, runs=2, seed=1).parents.tolist()
    with pytest.raises(TypeError, match="unknown option 'bogus'"):
        ranvik.solve(G, bogus=1)
    with pytest.raises(TypeError, match="flushes must be a whole number"):
        ranvik.solve(G, flushes="50")
    with pytest.raises(TypeError, match="time must be a number of seconds"):
        ranvik.solve(G, time="1")
    with pytest.raises(TypeError, match="ratios must be a pair"):
        ranvik.solve(G, ratios=5)
    for name, value in [("trace", True), ("file", "g.gr"), ("save_solution", "g.sol"), ("format", "gr")]:
        with pytest.raises(ranvik.Error, match=f"option -{name} belongs to the program ranvik"):
            ranvik.solve(G, **{name: value})


def test_progress_reports_every_lower_tree():
    events = []
    r = ranvik.solve(nx.random_regular_graph(4, 300, seed=1), time_limit=2, seed=1,
                     progress=lambda *args: events.append(args))
    assert events, "no progress call"
    heights = [h for h, _, _ in events]
    assert heights == sorted(heights, reverse=True) and len(set(heights)) == len(heights)
    assert heights[-1] == r.height
    assert all(b <= h for h, b, _ in events)
    seconds = [s for _, _, s in events]
    assert seconds == sorted(seconds) and 0 <= seconds[0] and seconds[-1] <= r.seconds


def big_graph():
    return (4000, random_edges(4000, 16000, seed=2))


def test_keyboard_interrupt_carries_the_best_tree():
    n, e = big_graph()
    threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT)).start()
    start = time.monotonic()
    with pytest.raises(KeyboardInterrupt) as info:
        ranvik.solve((n, e), time_limit=40, seed=1)
    assert time.monotonic() - start < 15
    r = info.value.result
    assert r.cancelled and tree_height(n, e.tolist(), r.parents) == r.height


def test_exception_of_a_callback_ends_the_solve_with_the_tree():
    def progress(height, bound, seconds):
        raise RuntimeError("seen")

    n, e = big_graph()
    with pytest.raises(RuntimeError, match="seen") as info:
        ranvik.solve((n, e), time_limit=300, progress=progress)
    r = info.value.result
    assert r.cancelled and tree_height(n, e.tolist(), r.parents) == r.height
    assert info.traceback[-1].name == "progress"


def test_decimal_time_limit_and_wall_limit_with_a_sleeping_progress():
    n, e = big_graph()
    cpu, start = time.process_time(), time.monotonic()
    r = ranvik.solve((n, e), time_limit=0.5, seed=1)
    assert time.process_time() - cpu < 8 and time.monotonic() - start < 8  # loose: a limit of 0.5 s
    assert not r.cancelled and tree_height(n, e.tolist(), r.parents) == r.height

    calls = []

    def progress(height, bound, seconds):
        calls.append(height)
        time.sleep(0.3)

    start = time.monotonic()
    r = ranvik.solve((n, e), time_limit=300, wall_limit=1, progress=progress, seed=1)
    took = time.monotonic() - start
    assert 0.95 <= took < 6  # loose: the wall limit, not the 300 s nor the sleeps of every tree
    # (on a loaded machine the wall limit may come before the first tree: then no call)
    assert not r.cancelled and tree_height(n, e.tolist(), r.parents) == r.height


def test_cancel_callback():
    polls = []
    n, e = big_graph()
    r = ranvik.solve((n, e), time_limit=300, cancel=lambda: polls.append(0) or len(polls) > 20)
    assert r.cancelled and len(polls) == 21
    assert tree_height(n, e.tolist(), r.parents) == r.height


def test_solves_in_threads_release_the_interpreter_and_share_nothing():
    graphs = [(50, random_edges(50, 120, seed=s)) for s in range(3)]
    alone = [ranvik.solve(g, runs=2, seed=7).parents for g in graphs]
    together = [None] * len(graphs)
    n, e = big_graph()
    endless = []

    def run(i):
        together[i] = ranvik.solve(graphs[i], runs=2, seed=7).parents

    def run_a_second():  # no Python callback, whose bytecode would hand the interpreter over
        r = ranvik.solve((n, e), time_limit=1)
        endless.append((r, time.monotonic()))

    threads = [threading.Thread(target=run_a_second)] + [threading.Thread(target=run, args=(i,)) for i in range(3)]
    for t in threads:
        t.start()
    # This thread runs while the solves are under way only if they let go of the interpreter.
    stamps, spins = [], 0
    while threads[0].is_alive():
        spins += 1
        if spins % 100 == 0:
            stamps.append(time.monotonic())
    for t in threads:
        t.join()
    r, returned = endless[0]
    inside = [t for t in stamps if returned - r.seconds + 0.1 < t < returned - 0.1]
    assert len(inside) > 10, "the interpreter was held during the solve"
    assert tree_height(n, e.tolist(), r.parents) == r.height
    for a, b in zip(alone, together):
        assert np.array_equal(a, b)


def test_no_tree_found():
    r = ranvik.solve((4, [(0, 1)]), runs=0)
    assert r.parents is None and r.height == 5
    with pytest.raises(ValueError, match="no tree was found"):
        r.order()


# 500,000 stars of four vertices (isolated vertices would need no search): the
# search's tables do not fit in 150 MB more than the process holds; the graph's
# copy and the depth-first-search forest do, and so does the stars' own forest
# given to start from. The tree printed is checked against that forest.
MEMORY_SCRIPT = """
import ctypes, resource, sys
import numpy as np
import ranvik
g = ranvik.read(sys.argv[1])
stars = np.where(np.arange(g.n) % 4 == 0, -1, np.arange(g.n) - np.arange(g.n) % 4)
init = stars if sys.argv[2] == "init" else None
ctypes.CDLL(None).mallopt(-8, 1)  # M_ARENA_MAX: the searches' thread reserves no arena of its own
with open("/proc/self/status") as f:
    held = next(int(line.split()[1]) for line in f if line.startswith("VmSize:")) * 1024
resource.setrlimit(resource.RLIMIT_AS, (held + (150 << 20), held + (150 << 20)))
r = ranvik.solve(g, time_limit=5, init=init)
print(r.out_of_memory, r.height, bool((np.asarray(r.parents) == stars).all()))
print(r.message)
"""


@pytest.mark.parametrize(
    "start, message",
    [
        ("none", "ranvik: memory ran out: 1 of 1 searches stopped early; no tree had been found: "
                 "the result is the depth-first-search forest"),
        ("init", "ranvik: memory ran out: 1 of 1 searches stopped early; the result is the best tree found until then"),
    ],
)
def test_memory_that_runs_out_is_in_the_result(tmp_path, start, message):
    n = 2000000
    lines = "".join(f"{c + 1} {c + leaf + 1}\n" for c in range(0, n, 4) for leaf in (1, 2, 3))
    (tmp_path / "stars.gr").write_text(f"p tdp {n} {3 * n // 4}\n" + lines)
    out = subprocess.run([sys.executable, "-c", MEMORY_SCRIPT, str(tmp_path / "stars.gr"), start], check=True,
                         capture_output=True, text=True, timeout=120).stdout.splitlines()
    assert out == ["True 2 True", message]


def test_init_starts_from_a_tree():
    G = labelled_graph()
    first = ranvik.solve(G, runs=5, seed=1)
    again = ranvik.solve(G, runs=0, init=first.parents)
    assert again.parents == first.parents
    assert ranvik.solve(G, runs=0, init=first).parents == first.parents
    chain = {v: None for v in G}
    with pytest.raises(ValueError, match="init is not an elimination tree of G: edge"):
        ranvik.solve(G, runs=0, init=chain)
    with pytest.raises(ValueError, match="init: no parent given for node"):
        ranvik.solve(G, runs=0, init={})


@pytest.mark.parametrize(
    "parents, answer",
    [
        ([-1, 0, 1, 2], (True, 4)),
        ([1, -1, 1, 2], (True, 3)),
        ([-1, 0, 4, 2], (False, "parent 4 of vertex 2 out of range -1..3")),
        ([-1, 0, 2**40, 2], (False, "parent 1099511627776 of vertex 2 out of range -1..3")),
        (np.array([1, 2**63, 1, 2], dtype=np.uint64),
         (False, "parent 9223372036854775808 of vertex 1 out of range -1..3")),
        ([-1, 0, 2**63, 2], (False, "parent 9223372036854775808 of vertex 2 out of range -1..3")),
        ([-1, 0, -2**70, 2], (False, "parent -1180591620717411303424 of vertex 2 out of range -1..3")),
        ([-1, 2, 1, 2], (False, "cycle in the parent links: 1 -> 2 -> 1")),
        ([-1, 0, -1, 2], (False, "edge 1-2: neither end is an ancestor of the other")),
        ([-1, 0, 1], (False, "the tree has 3 vertices, the graph 4")),
    ],
)
def test_check_numbers_vertices_from_zero(parents, answer):
    assert ranvik.check((4, [(0, 1), (1, 2), (2, 3)]), parents) == answer


def test_check_labelled_trees():
    G = nx.path_graph(["a", "b", "c"])
    assert ranvik.check(G, {"a": None, "b": "a", "c": "b"}) == (True, 3)
    # The library's messages in the graph's labels.
    assert ranvik.check(G, {"a": None, "b": "a", "c": None}) == (False, "edge 'b'-'c': neither end is an ancestor of the other")
    assert ranvik.check(G, {"a": "b", "b": "a", "c": "b"}) == (False, "cycle in the parent links: 'a' -> 'b' -> 'a'")
    ring = nx.cycle_graph([(i, "x") for i in range(30)])
    long_cycle = {(i, "x"): ((i + 1) % 30, "x") for i in range(30)}
    valid, why = ranvik.check(ring, long_cycle)
    assert not valid and why.startswith("cycle in the parent links: (0, 'x') -> (1, 'x') -> ") and why.endswith(
        " -> ... (30 vertices)")
    assert ranvik.check(G, {"a": None, "b": "a"}) == (False, "no parent given for node 'c'")
    assert ranvik.check(G, {"a": None, "b": "a", "c": "z"}) == (False, "the parent 'z' of node 'c' is not a node")
    assert ranvik.check(G, {"a": None, "b": "a", "c": "b", "d": None}) == (False, "'d' is not a node")
    with pytest.raises(TypeError, match="dict node -> parent"):
        ranvik.check(G, [-1, 0, 1])


def test_read(tmp_path):
    n, e = 30, random_edges(30, 70, seed=3)
    write_gr(tmp_path / "g.gr", n, e)
    with gzip.open(tmp_path / "g.gr.gz", "wt") as f:
        f.write((tmp_path / "g.gr").read_text())
    with open(tmp_path / "g.mtx", "w") as f:
        f.write(f"%%MatrixMarket matrix coordinate pattern general\n{n} {n} {len(e)}\n")
        f.writelines(f"{u + 1} {v + 1}\n" for u, v in e)
    expected = np.unique(np.sort(e, axis=1), axis=0)
    for name, m in [("g.gr", len(e)), ("g.gr.gz", len(e)), ("g.mtx", len(expected))]:  # a matrix counts distinct edges
        g = ranvik.read(tmp_path / name)
        assert (g.n, g.m) == (n, m) and np.array_equal(g.edges(), expected)
    g = ranvik.read(str(tmp_path / "g.gr"), format="gr")
    assert [g.neighbours(v) for v in range(n)] == [
        sorted({int(b) for a, b in np.vstack([e, e[:, ::-1]]) if a == v}) for v in range(n)]
    with pytest.raises(ranvik.Error, match="vertex 30 out of range"):
        g.neighbours(n)
    r = ranvik.solve(g, runs=5, seed=1)
    assert np.array_equal(r.parents, ranvik.solve((n, e), runs=5, seed=1).parents)
    assert ranvik.check(g, r.parents) == (True, r.height)

    (tmp_path / "bad.gr").write_text("p tdp 3 1\n1 4\n")
    with pytest.raises(ranvik.Error, match="bad.gr:2: vertex 4 out of range 1..3"):
        ranvik.read(tmp_path / "bad.gr")
    with pytest.raises(FileNotFoundError):
        ranvik.read(tmp_path / "missing.gr")
    with pytest.raises(ranvik.Error, match="unknown graph format 'png'"):
        ranvik.read(tmp_path / "g.gr", format="png")


PROGRAM = os.environ.get("RANVIK_PROGRAM")


@pytest.mark.skipif(not PROGRAM or not os.path.exists(PROGRAM), reason="RANVIK_PROGRAM does not name the program ranvik")
@pytest.mark.parametrize(
    "n, m, seed, runs, extra, options",
    [
        (60, 150, 1, 4, [], {}),
        (400, 1200, 7, 6, ["-threads", "2", "-no_exact"], {"threads": 2, "exact": False}),
        (150, 700, 3, 10, ["-separe", "-no_exact", "-ratios", "10", "40"], {"method": "separators", "exact": False, "ratios": (10, 40)}),
        (300, 900, 11, 10, ["-greedy", "-no_exact", "-no_improve"], {"method": "greedy", "exact": False, "improve": False}),
    ],
)
def test_same_tree_as_the_program(tmp_path, n, m, seed, runs, extra, options):
    e = random_edges(n, m, seed=seed)
    write_gr(tmp_path / "g.gr", n, e)
    subprocess.run([PROGRAM, "-file", str(tmp_path / "g.gr"), "-runs", str(runs), "-s", str(seed), *extra,
                    "-save_solution", str(tmp_path / "g.sol")], check=True, stdout=subprocess.DEVNULL)
    lines = (tmp_path / "g.sol").read_text().split()
    r = ranvik.solve((n, e), runs=runs, seed=seed, **options)
    assert r.height == int(lines[0])
    assert (r.parents + 1).tolist() == [int(x) for x in lines[1:]]


@pytest.mark.parametrize(
    "script, args",
    [
        ("solve_networkx.py", ["1"]),
        ("order_matrix.py", ["--side", "12", "--time", "1"]),
        ("plot_progress.py", ["--time", "1", "--out", "{tmp}/progress.png"]),
        ("draw_tree.py", ["--time", "1", "--out", "{tmp}/tree.png"]),
    ],
)
def test_examples_run(tmp_path, script, args):
    args = [a.format(tmp=tmp_path) for a in args]
    out = subprocess.run([sys.executable, str(SOURCE / "examples" / "python" / script), *args], check=True,
                         capture_output=True, text=True, timeout=120).stdout
    assert "height" in out
    if "--out" in args:
        assert Path(args[args.index("--out") + 1]).read_bytes()[:4] == b"\x89PNG"


def seeded_graph():
    return (70, random_edges(70, 180, seed=12))


def test_seed_none_draws_a_seed_that_repeats_the_run():
    results = [ranvik.solve(seeded_graph(), runs=5, seed=None) for _ in range(2)]
    assert results[0].seed != results[1].seed
    for r in results:
        assert isinstance(r.seed, int) and 0 <= r.seed <= 2**31 - 1
        again = ranvik.solve(seeded_graph(), runs=5, seed=r.seed)
        assert again.seed == r.seed and np.array_equal(again.parents, r.parents)
    assert ranvik.solve(seeded_graph(), runs=1, seed=2**64 - 1).seed == 2**64 - 1


@pytest.mark.parametrize("make", [lambda: sp.csr_matrix(nx.to_scipy_sparse_array(nx.grid_2d_graph(7, 8))),
                                  lambda: nx.relabel_nodes(nx.grid_2d_graph(7, 8), str)], ids=["matrix", "networkx"])
def test_permutation_as_metis_gives_it(make):
    G = make()
    r = ranvik.solve(G, runs=10, seed=1)
    perm, iperm = r.permutation(), r.inverse_permutation()
    assert perm.dtype == np.int64 and iperm.dtype == np.int64
    assert np.array_equal(iperm[perm], np.arange(56)) and np.array_equal(perm[iperm], np.arange(56))
    nodes = list(G) if isinstance(G, nx.Graph) else range(56)
    assert [nodes[i] for i in perm] == list(r.order())
    A = nx.to_scipy_sparse_array(G) if isinstance(G, nx.Graph) else G
    B = A[perm][:, perm].tocoo()  # the reordered matrix: row k is row perm[k]
    assert ordering_height(56, list(zip(B.row.tolist(), B.col.tolist())), list(range(56))) <= r.height
    assert ranvik.fill(B, np.arange(56)) == ranvik.fill(A, perm) == ranvik.fill(G, r)


def dense_fill(n, edges, perm):
    """The figures of the symbolic factorization of the graph's matrix
    reordered by perm, by elimination on a dense boolean matrix."""
    step = np.empty(n, dtype=np.int64)
    step[np.asarray(perm, dtype=np.int64)] = np.arange(n)
    L = np.zeros((n, n), dtype=bool)
    for u, v in edges:
        if u != v:
            L[max(step[u], step[v]), min(step[u], step[v])] = True
    entries = int(L.sum())
    parent = [-1] * n
    counts = []
    for j in range(n):
        below = np.flatnonzero(L[j + 1:, j]) + j + 1
        L[np.ix_(below, below)] |= np.tril(np.ones((len(below), len(below)), dtype=bool), -1)
        counts.append(1 + len(below))
        if len(below):
            parent[j] = int(below[0])
    depth = [0] * n
    for j in range(n - 1, -1, -1):
        depth[j] = 1 + (depth[parent[j]] if parent[j] >= 0 else 0)
    nonzeros = sum(counts)
    return ranvik.Fill(nonzeros, nonzeros - n - entries, float(sum(c * c for c in counts)), max(depth, default=0),
                       max(counts, default=0))


@pytest.mark.parametrize(
    "n, edges",
    [
        (0, []),
        (6, []),
        (15, [(i, i + 1) for i in range(14)]),
        (36, list(nx.convert_node_labels_to_integers(nx.grid_2d_graph(6, 6)).edges())),
        (45, random_edges(45, 120, seed=1).tolist() + [(3, 3), (4, 9), (9, 4)]),
        (20, [(0, i) for i in range(1, 12)] + [(12 + i, 12 + (i + 1) % 8) for i in range(8)]),
    ],
    ids=["empty", "isolated", "path", "grid", "random-with-repeats", "star-and-cycle"],
)
def test_fill_agrees_with_dense_elimination(n, edges):
    rng = np.random.default_rng(n)
    solved = ranvik.solve((n, edges), runs=3, seed=1)
    for perm in [np.arange(n), np.arange(n)[::-1], rng.permutation(n), rng.permutation(n), solved.permutation()]:
        assert ranvik.fill((n, edges), perm) == dense_fill(n, edges, perm)
    if n:
        assert ranvik.fill((n, edges), solved).height <= solved.height


def test_fill_inputs_and_errors():
    G = nx.relabel_nodes(nx.path_graph(4), {0: "a", 1: "b", 2: "c", 3: "d"})
    f = ranvik.fill(G, ["a", "d", "b", "c"])  # the ends first: no fill
    assert f == ranvik.fill((4, [(0, 1), (1, 2), (2, 3)]), [0, 3, 1, 2]) == ranvik.Fill(7, 0, 13.0, 3, 2)
    assert f._fields == ("nonzeros", "fill", "flops", "height", "front")
    A = sp.csr_matrix(np.array([[4, 1, 0], [1, 4, 1], [0, 1, 4]]))
    assert ranvik.fill(A, [0, 1, 2]) == ranvik.fill(A.toarray(), [0, 1, 2]) == ranvik.Fill(5, 0, 9.0, 3, 2)
    assert ranvik.fill(A, [1, 0, 2]) == ranvik.Fill(6, 1, 14.0, 3, 3)  # the middle first: fill between its ends
    for order, error, message in [
        ([0, 1], ranvik.Error, "the ordering has 2 vertices, the graph 3"),
        ([0, 3, 1], ranvik.Error, "the ordering's entry 1: vertex 3 out of range 0..2"),
        ([0, 2**64, 1], ranvik.Error, "the ordering's entry 1: vertex 18446744073709551616 out of range 0..2"),
        ([2, 0, 2], ranvik.Error, "the ordering's entry 2: vertex 2 already at entry 0"),
        ([0.0, 1.0, 2.0], TypeError, "the ordering must hold integers, not float64"),
        ([[0, 1, 2]], ValueError, "one-dimensional"),
    ]:
        with pytest.raises(error, match=message):
            ranvik.fill(A, order)
    with pytest.raises(ranvik.Error, match="the ordering's entry 2: node 'b' already at entry 0"):
        ranvik.fill(G, ["b", "a", "b", "c"])
    with pytest.raises(ValueError, match="the ordering names 'z', which is not a node"):
        ranvik.fill(G, ["b", "z"])
    with pytest.raises(ValueError, match="the ordering has 4 vertices, the graph 3"):
        ranvik.fill(A, ranvik.solve(G, runs=1))


def test_write_gives_the_solution_format(tmp_path):
    G = labelled_graph()
    r = ranvik.solve(G, runs=5, seed=1)
    r.write(tmp_path / "g.sol")
    lines = (tmp_path / "g.sol").read_text().splitlines()
    nodes = list(G)
    assert int(lines[0]) == r.height and len(lines) == len(nodes) + 1
    assert [int(x) for x in lines[1:]] == [p + 1 for p in index_parents(G, r.parents)]
    ranvik.solve((0, []), runs=1).write(tmp_path / "empty.sol")
    assert (tmp_path / "empty.sol").read_text() == "0\n"
    with pytest.raises(ValueError, match="no tree was found"):
        ranvik.solve((3, []), runs=0).write(tmp_path / "none.sol")
    if PROGRAM and os.path.exists(PROGRAM):  # the program's checker and -init read it
        e = random_edges(40, 90, seed=2)
        write_gr(tmp_path / "g.gr", 40, e)
        ranvik.solve((40, e), runs=4, seed=1).write(tmp_path / "e.sol")
        checker = Path(PROGRAM).with_name("ranvik-check")
        out = subprocess.run([str(checker), str(tmp_path / "g.gr"), str(tmp_path / "e.sol")], capture_output=True,
                             text=True)
        assert out.returncode == 0 and out.stdout.startswith("valid height"), out
        subprocess.run([PROGRAM, "-file", str(tmp_path / "g.gr"), "-runs", "0", "-init", str(tmp_path / "e.sol")],
                       check=True, capture_output=True)


def test_version_is_the_library_s_everywhere():
    assert ranvik.__version__ == ranvik._ranvik.version() and re.fullmatch(r"\d+\.\d+\.\d+", ranvik.__version__)
    if PROGRAM and os.path.exists(PROGRAM):
        assert subprocess.run([PROGRAM, "--version"], capture_output=True, text=True).stdout == f"ranvik {ranvik.__version__}\n"
    try:
        dist = importlib.metadata.distribution("ranvik")
    except importlib.metadata.PackageNotFoundError:
        pytest.skip("ranvik is imported from a build folder, not installed with its metadata")
    here = Path(ranvik.__file__).resolve()
    if not any(Path(dist.locate_file(f)).resolve() == here for f in dist.files or []):
        pytest.skip("the installed ranvik is not the one imported")
    assert dist.version == ranvik.__version__


# The package copied with its compiled module as another interpreter would
# look for it, or with a record naming another interpreter: the import names
# the interpreter the module was built for and how to build it for this one.
@pytest.mark.parametrize("case", ["other-suffix", "other-interpreter"])
def test_import_under_another_interpreter_says_which_it_was_built_for(tmp_path, case):
    source = Path(ranvik.__file__).parent
    if not (source / "_build.py").exists():
        pytest.skip("no build record beside the module")
    package = tmp_path / "ranvik"
    shutil.copytree(source, package, ignore=shutil.ignore_patterns("__pycache__"))
    module = next(package.glob("_ranvik.*"))
    if case == "other-suffix":
        module.rename(package / "_ranvik.cpython-39-x86_64-linux-gnu.so")
        script = "import ranvik"
        expected = ["needs _ranvik" + sysconfig.get_config_var("EXT_SUFFIX"), "_ranvik.cpython-39-x86_64-linux-gnu.so"]
    else:
        (package / "_build.py").write_text('PYTHON = "/opt/elsewhere/bin/python3"\nPYTHON_VERSION = "3.11.9"\n')
        script = "import sys; sys.modules['numpy'] = None; import ranvik"  # as if numpy were not installed here
        expected = ["cannot import it: ", "numpy"]
    out = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, capture_output=True, text=True,
                         env={**os.environ, "PYTHONPATH": str(tmp_path)})
    message = out.stderr.strip().splitlines()[-1]
    assert message.startswith("ImportError: ranvik was built for Python "), out.stderr
    assert all(text in message for text in expected), message
    assert f"this interpreter, Python {sys.version_info[0]}.{sys.version_info[1]}" in message
    assert f"'{sys.executable} -m pip install --no-build-isolation .'" in message
    assert "circular import" not in out.stderr


def test_draw_by_levels():
    import matplotlib

    matplotlib.use("Agg")
    G = labelled_graph()
    r = ranvik.solve(G, runs=5, seed=1)
    ax = ranvik.draw(r)
    lines, points = ax.collections
    nodes = list(G)
    parents = index_parents(G, r.parents)
    where = points.get_offsets()
    x, level = where[:, 0], where[:, 1]
    for v, p in enumerate(parents):
        assert level[v] == (1 if p < 0 else level[p] + 1)
    assert level.max() == r.height
    children = [v for v, p in enumerate(parents) if p >= 0]
    assert sorted(map(lambda s: tuple(map(tuple, s)), lines.get_segments())) == sorted(
        ((x[v], level[v]), (x[parents[v]], level[parents[v]])) for v in children)
    leaves = sorted(x[v] for v in range(len(nodes)) if v not in parents)
    assert leaves == list(range(len(leaves)))  # one unit apart
    for q in set(parents) - {-1}:  # above the middle of its outermost children
        xs = [x[v] for v, p in enumerate(parents) if p == q]
        assert x[q] == (min(xs) + max(xs)) / 2
    assert sorted(t.get_text() for t in ax.texts) == sorted(map(str, nodes))
    assert not ranvik.draw(r, labels=False).texts
