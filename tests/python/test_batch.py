"""Tests of ranvik-batch (ranvik.batch): the local runner, --resume after Ctrl-C,
and a Dask cluster of two worker processes on the loopback address. Run as the
other Python tests, with PYTHONPATH at the build's python folder."""
import csv
import json
import os
import random
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import ranvik
from ranvik import batch


def write_random_graph(path, n, seed, extra=2):
    """A connected graph: a random tree plus about extra * n / 2 random edges, as .gr."""
    rng = random.Random(seed)
    edges = {(rng.randrange(v), v) for v in range(1, n)}
    while len(edges) < (n - 1) + extra * n // 2:
        a, b = sorted(rng.sample(range(n), 2))
        edges.add((a, b))
    path.write_text(f"p tdp {n} {len(edges)}\n" + "".join(f"{a + 1} {b + 1}\n" for a, b in sorted(edges)))


def write_grid(path, side):
    v = np.arange(side * side).reshape(side, side) + 1
    e = np.concatenate([np.stack([v[:, :-1].ravel(), v[:, 1:].ravel()], 1),
                        np.stack([v[:-1, :].ravel(), v[1:, :].ravel()], 1)])
    path.write_text(f"p tdp {side * side} {len(e)}\n" + "\n".join(f"{a} {b}" for a, b in e.tolist()) + "\n")


def read_csv(out):
    with open(out / "results.csv", newline="") as f:
        return {row["graph"]: row for row in csv.DictReader(f)}


def read_json(out):
    return [json.loads(line) for line in (out / "results.jsonl").read_text().splitlines()]


def assert_valid_solution(out, row):
    """The row's solution file is an elimination forest of its graph, of the row's height."""
    lines = (out / row["solution"]).read_text().split()
    parents = np.array([int(x) for x in lines[1:]], dtype=np.int64) - 1
    assert ranvik.check(ranvik.read(row["graph"]), parents) == (True, int(lines[0]))
    assert int(lines[0]) == int(row["height"])


def run_batch(*args):
    """ranvik-batch in a process of its own, as a user runs it."""
    return subprocess.Popen([sys.executable, "-m", "ranvik.batch", *map(str, args)], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def test_bad_files_and_memory_limit_are_rows_and_the_rest_is_solved(tmp_path):
    folder = tmp_path / "graphs"
    folder.mkdir()
    for i in range(3):
        write_random_graph(folder / f"g{i}.gr", 40 + 10 * i, seed=i)
    (folder / "bad.gr").write_text("p tdp 3 1\n1 7\n")
    # 250,000 vertices: the search's tables do not fit in 40 MB beyond what the process holds.
    write_grid(folder / "big.gr", 500)
    out = tmp_path / "out"
    p = run_batch(folder, tmp_path / "missing.gr", "--out", out, "--runs", 5, "--memory-limit", 40, "--jobs", 2)
    _, err = p.communicate(timeout=120)
    assert p.returncode == 1, err
    rows = read_csv(out)
    assert len(rows) == 6
    assert rows[str(folder / "bad.gr")]["status"] == "error"
    assert "bad.gr:2" in rows[str(folder / "bad.gr")]["message"]
    missing = rows[str(tmp_path / "missing.gr")]
    assert missing["status"] == "error" and "No such file" in missing["message"]
    big = rows[str(folder / "big.gr")]
    assert big["status"] == "out-of-memory" and big["message"].startswith("ranvik: memory ran out"), big
    assert big["vertices"] == "250000"
    assert_valid_solution(out, big)  # the tree of a solve whose memory ran out is still written
    for i in range(3):
        row = rows[str(folder / f"g{i}.gr")]
        assert row["status"] == "solved" and row["tries"] == "1"
        assert_valid_solution(out, row)
    assert "6 of 6 graphs: 3 solved" in err and "3 failed" in err


def test_resume_after_ctrl_c_solves_only_what_is_missing(tmp_path):
    folder = tmp_path / "graphs"
    folder.mkdir()
    for i in range(6):
        write_random_graph(folder / f"g{i}.gr", 300, seed=i)
    out = tmp_path / "out"
    options = ["--out", out, "--time-limit", 2, "--no-exact", "--jobs", 2]
    p = run_batch(folder, *options)
    jsonl = out / "results.jsonl"
    deadline = time.monotonic() + 60
    while not (jsonl.exists() and jsonl.read_text().count("\n") >= 2) and time.monotonic() < deadline:
        time.sleep(0.05)
    time.sleep(0.5)  # the next two solves are running
    p.send_signal(signal.SIGINT)
    _, err = p.communicate(timeout=60)
    assert p.returncode == 130, err
    assert "stopped by Ctrl-C: --resume solves the rest" in err
    first = read_csv(out)
    statuses = sorted(r["status"] for r in first.values())
    assert statuses.count("interrupted") >= 1 and statuses.count("solved") >= 2 and len(first) < 6, statuses
    for row in first.values():
        assert_valid_solution(out, row)  # the interrupted solves kept their best trees
    # The writer killed in the middle of a row: the cut line is left out, and the next row starts on a line of its own.
    with open(jsonl, "a") as f:
        f.write('{"graph": "cut sh')

    p = run_batch(folder, *options, "--resume")
    _, err = p.communicate(timeout=60)
    assert p.returncode == 0, err
    rows = read_csv(out)
    assert len(rows) == 6 and all(r["status"] == "solved" for r in rows.values())
    solved_before = {g for g, r in first.items() if r["status"] == "solved"}
    assert f"{len(solved_before)} graphs already in the table, {6 - len(solved_before)} to solve" in err
    for g in solved_before:
        assert rows[g] == first[g]
    for row in rows.values():
        assert_valid_solution(out, row)
    # Other options solve every graph again.
    p = run_batch(folder, "--resume", "--out", out, "--runs", 2, "--jobs", 2)
    _, err = p.communicate(timeout=60)
    assert p.returncode == 0 and "[6/6]" in err, err


distributed = pytest.importorskip("distributed")


@pytest.fixture
def cluster():
    """Two worker processes of one thread each on the loopback address."""
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None, silence_logs=40) as c:
        yield c


def test_dask_cluster_gives_the_local_runner_s_table(tmp_path, cluster):
    folder = tmp_path / "graphs"
    folder.mkdir()
    for i in range(20):
        write_random_graph(folder / f"g{i:02}.gr", 20 + 5 * i, seed=100 + i)
    budget = ["--runs", 8, "--seed", 3]
    assert batch.main([str(folder), "--out", str(tmp_path / "local"), "--jobs", "2", *map(str, budget)]) == 0
    assert batch.main([str(folder), "--out", str(tmp_path / "dask"), "--scheduler", cluster.scheduler_address,
                       *map(str, budget)]) == 0
    local, dask = read_csv(tmp_path / "local"), read_csv(tmp_path / "dask")
    assert len(local) == 20 and local.keys() == dask.keys()
    same = ["vertices", "edges", "height", "lower_bound", "proven", "seed", "solution", "status", "tries"]
    for g in local:
        assert {k: local[g][k] for k in same} == {k: dask[g][k] for k in same}, g
        assert (tmp_path / "local" / local[g]["solution"]).read_bytes() == \
               (tmp_path / "dask" / dask[g]["solution"]).read_bytes()
    # The paths instead of the bytes: the same table.
    assert batch.main([str(folder), "--out", str(tmp_path / "shared"), "--scheduler", cluster.scheduler_address,
                       "--shared-fs", *map(str, budget)]) == 0
    shared = read_csv(tmp_path / "shared")
    assert all(shared[g]["height"] == local[g]["height"] for g in local)


def test_dask_worker_killed_in_the_middle_loses_no_graph(tmp_path, cluster):
    folder = tmp_path / "graphs"
    folder.mkdir()
    for i in range(6):
        write_random_graph(folder / f"g{i}.gr", 300, seed=i)
    out = tmp_path / "out"
    codes = []
    runner = threading.Thread(target=lambda: codes.append(batch.main(
        [str(folder), "--out", str(out), "--scheduler", cluster.scheduler_address, "--time-limit", "1",
         "--no-exact"])))
    runner.start()
    with distributed.Client(cluster.scheduler_address) as client:
        deadline = time.monotonic() + 60
        busy = []
        while not busy and time.monotonic() < deadline:
            busy = [w for w, keys in client.processing().items() if keys]
            time.sleep(0.05)
        time.sleep(0.3)  # inside the solve
        pid = client.run(os.getpid, workers=busy[:1])[busy[0]]
        os.kill(pid, signal.SIGKILL)
        runner.join(120)
    assert codes == [0]
    rows = read_csv(out)
    assert len(rows) == 6 and all(r["status"] == "solved" for r in rows.values()), rows
    assert max(int(r["tries"]) for r in rows.values()) == 2
    for row in rows.values():
        assert_valid_solution(out, row)
