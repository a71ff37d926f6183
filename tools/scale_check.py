#!/usr/bin/env python3
"""Scale check: generates large graphs with ranvik-gengraph and runs ranvik on each.

For every graph of the family three runs are made:
  first tree  ranvik -runs 1 -no_improve -time --time (the program's default
              limit, 30 s: a first tree late at half of it is hurried): processor
              time (user + system, the reading included) and the decomposition
              time the summary line gives, peak resident memory; the run is
              stopped by SIGTERM at --cap
  SIGTERM     a run without a time limit of its own stopped by SIGTERM --early
              seconds after start, and one told -time --late and stopped by
              SIGTERM --late seconds after start (as a harness that gives the
              limit and then enforces it): status 0, one summary line, and the
              solution either a valid tree of the printed height (ranvik-check)
              or, with h = n + 1, the single line n + 1
Peak memory above --max-mb is a failure.

  python3 tools/scale_check.py --jobs 4            # the whole family
  python3 tools/scale_check.py --graphs grid10k,grid50k --late 5
"""

import argparse
import concurrent.futures
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# name: (kind, N, extra generator options)
FAMILY = {
    "grid10k": ("grid", 10_000, []),
    "grid50k": ("grid", 50_000, []),
    "grid200k": ("grid", 200_000, []),
    "grid1M": ("grid", 1_000_000, []),
    "grid3M": ("grid", 3_000_000, []),
    "random3M": ("random", 3_000_000, []),
    "dense1500": ("dense", 1_500, ["-m", "1000000"]),
    "star1M": ("star", 1_000_000, []),
}

SUMMARY = re.compile(
    r"^(?P<name>\S+) (?P<n>\d+) (?P<m>\d+)\s+runs=\d+/\d+\s+calls=\d+\+\d+\+\d+\s+h=(?P<h>\d+)"
    r"\s+(?P<dec>[\d.]+)s \+ [\d.]+s\s+hdec=\d+\s+mode=-?\d+(\s+\S+)*\s*$"
)


def run_measured(cmd, stop_after):
    """Runs cmd, sends SIGTERM after stop_after seconds; returns status, stdout,
    stderr, processor seconds, peak MB, whether the signal was sent."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(cmd, stdout=out, stderr=err)
        sent = threading.Event()

        def stop():
            if proc.poll() is None:
                sent.set()
                proc.send_signal(signal.SIGTERM)

        timer = threading.Timer(stop_after, stop)
        timer.start()
        _, status, ru = os.wait4(proc.pid, 0)
        timer.cancel()
        proc.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        return (proc.returncode, out.read().decode("utf-8", "replace"), err.read().decode("utf-8", "replace"),
                ru.ru_utime + ru.ru_stime, ru.ru_maxrss / 1024.0, sent.is_set())


def check_result(args, graph, n, sol, status, out, err):
    """'' when the run's result is right, else what is wrong; and the height."""
    if status != 0:
        return f"exit status {status}: {err.strip()[:200]}", None
    lines = out.splitlines()
    if len(lines) != 1 or not SUMMARY.match(lines[0]):
        return f"expected one summary line, got {out[:200]!r}", None
    m = SUMMARY.match(lines[0])
    h = int(m["h"])
    if int(m["n"]) != n:
        return f"summary says n={m['n']}", h
    text = sol.read_text() if sol.exists() else None
    if text is None:
        return "no solution file", h
    if h == n + 1:
        return ("" if text == f"{n + 1}\n" else f"h = n + 1 but the solution is {text[:40]!r}..."), h
    chk = subprocess.run([args.checker, str(graph), str(sol)], capture_output=True, text=True)
    if chk.returncode != 0 or chk.stdout.strip() != f"valid height {h}":
        return f"checker: {chk.stdout.strip() or chk.stderr.strip()}", h
    return "", h


def vertex_count(path):
    with open(path) as f:
        for line in f:
            if line.startswith("p"):
                return int(line.split()[2])
    raise ValueError(path)


def one_graph(args, name, folder):
    kind, size, extra = FAMILY[name]
    graph = Path(folder) / f"{name}.gr"
    if not graph.exists():
        subprocess.run([args.gen, kind, str(size), "-seed", str(args.seed), "-o", str(graph)] + extra, check=True)
    n = vertex_count(graph)
    row = {"name": name, "n": n, "failures": []}
    sol = Path(folder) / f"{name}.first.sol"
    status, out, err, cpu, mb, sent = run_measured(
        [args.ranvik, "-file", str(graph), args.method, "-runs", "1", "-no_improve", "-time", str(args.time),
         "-save_solution", str(sol)] + args.extra, args.cap)
    problem, h = check_result(args, graph, n, sol, status, out, err)
    m = SUMMARY.match(out.splitlines()[0]) if out.splitlines() else None
    row.update(cpu=cpu, dec=float(m["dec"]) if m else None, mb=mb, h=h, capped=sent)
    if problem:
        row["failures"].append(f"first tree: {problem}")
    peak = mb
    for label, at, limit in (("early", args.early, 100000), ("late", args.late, max(1, int(args.late)))):
        sol = Path(folder) / f"{name}.{label}.sol"
        status, out, err, _, mb, sent = run_measured(
            [args.ranvik, "-file", str(graph), args.method, "-time", str(limit), "-save_solution", str(sol)]
            + args.extra, at)
        problem, h = check_result(args, graph, n, sol, status, out, err)
        row[label] = "FAIL" if problem else ("no tree" if h == n + 1 else f"h={h}")
        if problem:
            row["failures"].append(f"SIGTERM at {at}s: {problem}")
        peak = max(peak, mb)
        sol.unlink(missing_ok=True)
    row["peak"] = peak
    if peak > args.max_mb:
        row["failures"].append(f"peak memory {peak:.0f} MB above {args.max_mb} MB")
    print(f"done {name}: " + ("ok" if not row["failures"] else "; ".join(row["failures"])), flush=True)
    return row


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--graphs", default=",".join(FAMILY), help="comma-separated names (default all): "
                    + ", ".join(FAMILY))
    ap.add_argument("--dir", help="keep the generated graphs here (default a temporary folder)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--method", default="-separe", help="ranvik method option (default -separe)")
    ap.add_argument("--extra", default="", help="more ranvik options, one string")
    ap.add_argument("--time", type=int, default=30, help="time limit of the first-tree run (default 30)")
    ap.add_argument("--cap", type=float, default=600, help="seconds before the first-tree run is stopped")
    ap.add_argument("--early", type=float, default=1, help="SIGTERM this many seconds after start")
    ap.add_argument("--late", type=float, default=60, help="and in a second run this many seconds after start")
    ap.add_argument("--max-mb", type=float, default=2048, help="peak resident memory allowed")
    ap.add_argument("--jobs", type=int, default=1, help="graphs handled at the same time")
    ap.add_argument("--ranvik", default=str(ROOT / "build" / "ranvik"))
    ap.add_argument("--checker", default=str(ROOT / "build" / "ranvik-check"))
    ap.add_argument("--gen", default=str(ROOT / "build" / "ranvik-gengraph"))
    args = ap.parse_args()
    args.extra = args.extra.split()
    names = [g for g in args.graphs.split(",") if g]
    for g in names:
        if g not in FAMILY:
            sys.exit(f"scale_check: unknown graph {g}")

    with tempfile.TemporaryDirectory(prefix="ranvik-scale-") as tmp:
        folder = args.dir or tmp
        Path(folder).mkdir(parents=True, exist_ok=True)
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as ex:
            rows = list(ex.map(lambda g: one_graph(args, g, folder), names))

    print(f"\n{'graph':<10} {'n':>9} {'first tree s':>13} {'of which dec s':>15} {'h':>8} {'peak MB':>8} "
          f"{'SIGTERM {:g}s'.format(args.early):>13} {'SIGTERM {:g}s'.format(args.late):>13}")
    for r in rows:
        first = f"{r['cpu']:.2f}" + (" (cap)" if r["capped"] else "")
        dec = f"{r['dec']:.2f}" if r["dec"] is not None else "-"
        print(f"{r['name']:<10} {r['n']:>9} {first:>13} {dec:>15} {str(r['h']):>8} {r['peak']:>8.0f} "
              f"{r['early']:>13} {r['late']:>13}")
    failures = [f"{r['name']}: {f}" for r in rows for f in r["failures"]]
    for f in failures:
        print("FAIL " + f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
