"""The Python package ranvik: inputs, results, callbacks, interrupts, errors,
and the same trees as the program ranvik. Run by ctest (test "python") with
PYTHONPATH at the build's python folder and RANVIK_PROGRAM naming the program."""
import gzip
import os
import signal
import subprocess
import sys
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
        ({0: [1]}, "networkx graph, a scipy sparse matrix, \\(n, edges\\) or a ranvik.Graph, not builtins.dict"),
        ("g.gr", "not builtins.str"),
        (None, "not builtins.NoneType"),
        (np.ones((3, 3)), "not numpy.ndarray"),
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
        (lambda: ranvik.solve((3, []), time_limit=1.5), TypeError, "time_limit must be a whole number"),
        (lambda: ranvik.solve((3, []), runs="10"), TypeError, "runs must be a whole number"),
        (lambda: ranvik.solve((3, []), ratios=(60, 50)), ValueError, "ratios must be \\(min, max\\) with min <= max"),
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
    ],
)
def test_examples_run(tmp_path, script, args):
    args = [a.format(tmp=tmp_path) for a in args]
    out = subprocess.run([sys.executable, str(SOURCE / "examples" / "python" / script), *args], check=True,
                         capture_output=True, text=True, timeout=120).stdout
    assert "height" in out
    if script == "plot_progress.py":
        assert (tmp_path / "progress.png").read_bytes()[:4] == b"\x89PNG"
