#!/usr/bin/env python3
"""Interrupt stress: runs ranvik on shared instances, stops each run by SIGTERM or
SIGINT at a random moment, and checks what the run leaves behind.

Every run must end with status 0 and print exactly one summary line on stdout.
Its solution file must hold a valid tree of the printed height (checked with
ranvik-check): a signal that comes before the first tree is built still gives
one, a depth-first-search forest. A run that does not end within --max-stop seconds of the signal
is a failure too.

A signal that arrives before the program has installed its handler ends the
process the default way; such runs (killed by the signal with no output, the
signal sent within the first --startup seconds) are counted apart and do not
fail the check.

  python3 tools/interrupt_stress.py --runs 500 --jobs 4
  python3 tools/interrupt_stress.py --short        # 30 runs on graphs of up to 20,000 vertices

One run in four gets its signal within the first 0.1 s, the others at a
uniform moment up to --max-delay.
"""

import argparse
import concurrent.futures
import os
import random
import re
import shlex
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SHARED = ROOT.parent / "shared" / "instances"
METHODS = ["-separe", "-greedy", "-hybrid"]

# name n m   runs=a/b   calls=x+y+z   h=H    Ts + Ts   hdec=D  mode=M  [more fields]
SUMMARY = re.compile(
    r"^(?P<name>\S+) (?P<n>\d+) (?P<m>\d+)\s+runs=\d+/\d+\s+calls=\d+\+\d+\+\d+\s+h=(?P<h>\d+)"
    r"\s+[\d.]+s \+ [\d.]+s\s+hdec=\d+\s+mode=-?\d+(\s+\S+)*\s*$"
)


def vertex_count(path):
    """The n of the header, read from the first lines only."""
    with open(path, "rb") as f:
        for raw in f:
            line = raw.decode("ascii", "replace").strip()
            if line.startswith("p"):
                return int(line.split()[2])
            if line and not line.startswith("c"):
                break
    raise ValueError(f"{path}: no header")


def instances(folders, max_n):
    found = []
    for folder in folders:
        for p in sorted(Path(folder).glob("*.gr")):
            n = vertex_count(p)
            if max_n is None or n <= max_n:
                found.append((p, n))
    return found


def one_run(k, job, args, tmp):
    path, n, method, sig, delay = job
    sol = Path(tmp) / f"run{k}.sol"
    cmd = [args.ranvik, "-file", str(path), method, "-time", str(args.time_limit), "-save_solution", str(sol)]
    cmd += args.extra
    what = f"run {k}: {path.name} {method} {' '.join(args.extra)} SIG{signal.Signals(sig).name[3:]} after {delay:.3f}s"
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    time.sleep(delay)
    sent = time.monotonic()
    ended_before = proc.poll() is not None
    if not ended_before:
        proc.send_signal(sig)
    try:
        out, err = proc.communicate(timeout=args.max_stop)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        return "fail", f"{what}: still running {args.max_stop}s after the signal"
    latency = time.monotonic() - sent
    out = out.decode("utf-8", "replace")
    err = err.decode("utf-8", "replace")

    if proc.returncode == -sig and not out and delay <= args.startup:
        return "early", f"{what}: ended by the signal before the handler was in place"
    if proc.returncode != 0:
        return "fail", f"{what}: exit status {proc.returncode}; stderr: {err.strip()[:300]}"
    lines = out.splitlines()
    if len(lines) != 1:
        return "fail", f"{what}: {len(lines)} lines on stdout, expected one summary line: {out[:300]!r}"
    m = SUMMARY.match(lines[0])
    if m is None:
        return "fail", f"{what}: not a summary line: {lines[0]!r}"
    if m["name"] != path.name or int(m["n"]) != n:
        return "fail", f"{what}: summary names {m['name']} {m['n']}, expected {path.name} {n}"
    h = int(m["h"])
    text = sol.read_text() if sol.exists() else None
    if text is None:
        return "fail", f"{what}: no solution file"
    if h == n + 1:
        # A signal before the first tree still gives a tree (a depth-first-search forest).
        return "fail", f"{what}: no tree after the signal (h = n + 1): {text[:80]!r}"
    elif h <= n:
        chk = subprocess.run([args.checker, str(path), str(sol)], capture_output=True, text=True)
        verdict = chk.stdout.strip()
        if chk.returncode != 0 or verdict != f"valid height {h}":
            return "fail", f"{what}: h={h}, checker says: {verdict or chk.stderr.strip()}"
        kind = "tree"
    else:
        return "fail", f"{what}: h={h} greater than n + 1"
    sol.unlink()
    if ended_before:
        kind = "finished"
    return kind, f"{what}: h={h} stopped in {latency:.3f}s", latency


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--runs", type=int, default=100, help="interrupted runs (default 100)")
    ap.add_argument("--seed", type=int, default=1, help="seed of the draws of instance, method, signal, delay")
    ap.add_argument("--instances", action="append", metavar="FOLDER",
                    help="folder of .gr files (repeatable; default the shared exact and heur sets)")
    ap.add_argument("--max-n", type=int, help="only instances with at most this many vertices")
    ap.add_argument("--max-delay", type=float, default=3.0, help="signal sent after 0 .. this many seconds")
    ap.add_argument("--jobs", type=int, default=4, help="runs at the same time (default 4)")
    ap.add_argument("--methods", default=",".join(METHODS), help="comma-separated method options")
    ap.add_argument("--extra", default="", help="more ranvik options, one string (e.g. --extra='-no_improve')")
    ap.add_argument("--ranvik", default=str(ROOT / "build" / "ranvik"))
    ap.add_argument("--checker", default=str(ROOT / "build" / "ranvik-check"))
    ap.add_argument("--time-limit", type=int, default=600, help="ranvik -time, longer than any delay")
    ap.add_argument("--max-stop", type=float, default=5.0, help="seconds a run may take to end after the signal")
    ap.add_argument("--startup", type=float, default=0.02,
                    help="a signal sent this early may precede the handler (default 0.02 s)")
    ap.add_argument("--short", action="store_true", help="CI mode: 30 runs, graphs of at most 20,000 vertices, "
                    "delays up to 1.5 s")
    ap.add_argument("-v", "--verbose", action="store_true", help="one line per run")
    args = ap.parse_args()
    if args.short:
        args.runs = 30
        args.max_delay = min(args.max_delay, 1.5)
        args.max_n = 20000 if args.max_n is None else args.max_n
    args.extra = shlex.split(args.extra)
    folders = args.instances or [str(SHARED / "exact"), str(SHARED / "heur")]
    pool = instances(folders, args.max_n)
    if not pool:
        sys.exit("interrupt_stress: no instances found in " + ", ".join(folders))
    for exe in (args.ranvik, args.checker):
        if not os.access(exe, os.X_OK):
            sys.exit(f"interrupt_stress: {exe} is not an executable (build first)")

    rng = random.Random(args.seed)
    methods = [m for m in args.methods.split(",") if m]
    jobs = []
    for _ in range(args.runs):
        path, n = rng.choice(pool)
        # One run in four is stopped within the first tenth of a second, where
        # reading the graph and the first tree are.
        early = rng.random() < 0.25
        delay = rng.uniform(0, min(0.1, args.max_delay) if early else args.max_delay)
        jobs.append((path, n, rng.choice(methods), rng.choice([signal.SIGTERM, signal.SIGINT]), delay))

    counts = {"tree": 0, "finished": 0, "early": 0, "fail": 0}
    failures = []
    latencies = []
    lock = threading.Lock()
    start = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="ranvik-stress-") as tmp:
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as ex:
            futures = [ex.submit(one_run, k, job, args, tmp) for k, job in enumerate(jobs)]
            for fut in concurrent.futures.as_completed(futures):
                kind, message, *rest = fut.result()
                with lock:
                    counts[kind] += 1
                    if rest:
                        latencies.append(rest[0])
                    if kind == "fail":
                        failures.append(message)
                        print("FAIL " + message, flush=True)
                    elif args.verbose or kind == "early":
                        print(f"{kind:8} {message}", flush=True)

    wall = time.monotonic() - start
    print(f"{args.runs} runs in {wall:.1f}s: {counts['tree']} with a valid tree, "
          f"{counts['finished']} ended before the signal, {counts['early']} before the handler, "
          f"{counts['fail']} failed; longest stop {max(latencies, default=0):.3f}s")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
