#!/usr/bin/env python3
"""Benchmark ranvik on a folder of .gr instances.

Runs `ranvik -file X -time T -save_solution S <extra>` on every instance, each in
its own temporary directory, validates every solution with ranvik-check, checks
that the height in the summary line is the validated one, and prints one row per
instance and a summary against the best known depths. Writes the table as CSV.

Exit status: 0 when every solution is valid, 1 when one is invalid or missing,
2 on a usage error.

Example, from the repository root:
    python3 bench/run_bench.py -t 10 -j 4 -o build/heur.csv
    python3 bench/run_bench.py ../shared/instances/exact -t 5 --instances exact_001,exact_003 -- -greedy
"""

import argparse
import concurrent.futures
import csv
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent

SUMMARY = re.compile(
    r"^(?P<name>\S*) (?P<n>\d+) (?P<m>\d+)   runs=(?P<ok>\d+)/(?P<made>\d+)   "
    r"calls=\d+\+\d+\+\d+   h=(?P<h>-?\d+)    [\d.]+s \+ [\d.]+s   hdec=-?\d+  mode=-?\d+"
    r"(?:  lb=(?P<lb>\d+))?$"
)
VALID = re.compile(r"^valid height (\d+)$")
PROGRESS = re.compile(r"^c progress h=(\d+) cpu=([\d.]+) wall=([\d.]+)$")
BOUND = re.compile(r"^c bound lb=\d+ cpu=[\d.]+ wall=[\d.]+$")

COLUMNS = ["instance", "n", "m", "best", "found", "lb", "ratio", "valid", "runs", "wall_s", "peak_mb", "note"]


def parse_args(argv):
    if "--" in argv:
        cut = argv.index("--")
        argv, extra = argv[:cut], argv[cut + 1:]
    else:
        extra = []
    p = argparse.ArgumentParser(
        description="Run ranvik on every instance of a folder, validate the solutions and score them.",
        epilog="Options after -- are passed to ranvik unchanged.",
    )
    p.add_argument("folder", nargs="?", default=str(REPO.parent / "shared" / "instances" / "heur"),
                   help="folder of .gr instances (default: ../shared/instances/heur from the repository root)")
    p.add_argument("--csv", dest="best_csv",
                   help="CSV of best known depths, columns instance,n,m,best_depth,type "
                        "(default: the folder's sibling CSV of the same name)")
    p.add_argument("-t", "--time", type=int, default=10, help="time limit per instance in seconds (default 10)")
    p.add_argument("-j", "--jobs", type=int, default=1, help="instances run in parallel (default 1)")
    p.add_argument("--ranvik", default=str(REPO / "build" / "ranvik"), help="path to ranvik (default build/ranvik)")
    p.add_argument("--checker", default=str(REPO / "build" / "ranvik-check"),
                   help="path to ranvik-check (default build/ranvik-check)")
    p.add_argument("-o", "--output", help="CSV written with the table (default build/bench-<folder>-t<T>.csv)")
    p.add_argument("--instances", help="comma-separated instance names to run (with or without .gr)")
    p.add_argument("--ranvik-timeout", type=float, default=10.0, metavar="MARGIN",
                   help="SIGTERM to ranvik MARGIN wall seconds after the time limit, SIGKILL 5 s later (default 10)")
    p.add_argument("--solutions", help="folder where the solution files are kept (default: discarded)")
    p.add_argument("--progress", metavar="CSV",
                   help="run ranvik with -progress and write its lines (instance,h,cpu_s,wall_s) to CSV; "
                        "with matplotlib, also CSV-<instance>.png: the height over wall time")
    args = p.parse_args(argv)
    args.extra = extra + (["-progress"] if args.progress else [])
    if args.time < 0 or args.jobs < 1 or args.ranvik_timeout < 0:
        p.error("-t must be >= 0, -j >= 1 and --ranvik-timeout >= 0")
    return args


def read_best(path):
    """instance -> (n, m, best or None) from a CSV of best known depths."""
    table = {}
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            best = (row.get("best_depth") or "").strip()
            table[row["instance"].strip()] = (row.get("n", "").strip(), row.get("m", "").strip(),
                                              int(best) if best else None)
    return table


def signal_group(pid, sig):
    try:
        os.killpg(pid, sig)
    except ProcessLookupError:
        pass


def peak_from_proc(pid):
    """The child's peak resident size in KB from /proc (VmHWM), or 0 when unreadable."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except (OSError, ValueError, IndexError):
        pass
    return 0


def run_child(cmd, cwd, stdout_path, stderr_path, term_after, kill_grace=5.0):
    """Runs cmd; returns (exit status or -signal, wall seconds, peak RSS in KB, how it ended).

    The peak is the child's ru_maxrss from wait4. The kernel carries the high-water mark
    of the process image that spawned the child (this interpreter) across exec, so a peak
    that does not exceed the interpreter's own is taken from /proc while the child runs."""
    ended = "ok"
    start = time.monotonic()
    with open(stdout_path, "wb") as out, open(stderr_path, "wb") as err:
        proc = subprocess.Popen(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                start_new_session=True)
    floor_kb = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    polled_kb = 0
    term_sent = kill_sent = False
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid == proc.pid:
            break
        polled_kb = max(polled_kb, peak_from_proc(proc.pid))
        elapsed = time.monotonic() - start
        if not term_sent and elapsed >= term_after:
            signal_group(proc.pid, signal.SIGTERM)
            term_sent, ended = True, "sigterm"
        elif term_sent and not kill_sent and elapsed >= term_after + kill_grace:
            signal_group(proc.pid, signal.SIGKILL)
            kill_sent, ended = True, "sigkill"
        time.sleep(0.02)
    wall = time.monotonic() - start
    code = os.waitstatus_to_exitcode(status)
    proc.returncode = code  # reaped here, not by Popen
    peak_kb = usage.ru_maxrss
    # A poll that came just after exec sees a process not yet loaded (well under a
    # megabyte); the inherited mark, an upper bound, is kept then.
    if peak_kb <= floor_kb and polled_kb >= 1024:
        peak_kb = polled_kb
    return code, wall, peak_kb, ended


def run_instance(args, graph, workdir):
    name = graph.stem
    sol = workdir / (name + ".sol")
    cmd = [args.ranvik, "-file", str(graph), "-time", str(args.time), "-save_solution", str(sol)] + args.extra
    code, wall, maxrss_kb, ended = run_child(cmd, workdir, workdir / "stdout", workdir / "stderr",
                                             args.time + args.ranvik_timeout)
    row = {"instance": name, "found": "", "lb": "", "valid": "no", "runs": "", "wall_s": f"{wall:.2f}",
           "peak_mb": f"{maxrss_kb / 1024:.1f}", "note": ""}
    notes = []
    if ended != "ok":
        notes.append(ended)
    if code != 0:
        notes.append(f"exit {code}")
    summary = None
    for line in (workdir / "stdout").read_text(errors="replace").splitlines():
        match = SUMMARY.match(line)
        if match:
            summary = match
    h = None
    if summary:
        row["n"], row["m"] = summary["n"], summary["m"]
        row["runs"] = summary["made"]
        row["lb"] = summary["lb"] or ""
        h = int(summary["h"])
        row["found"] = str(h)
    else:
        notes.append("no summary line")

    if args.solutions:
        if sol.exists():
            shutil.copy(sol, Path(args.solutions) / sol.name)
    if not sol.exists() or sol.stat().st_size == 0:
        notes.append("no solution")
    else:
        check = subprocess.run([args.checker, str(graph), str(sol)], stdin=subprocess.DEVNULL,
                               capture_output=True, text=True)
        verdict = (check.stdout.strip() or check.stderr.strip()).splitlines()
        verdict = verdict[0] if verdict else f"checker exit {check.returncode}"
        match = VALID.match(verdict)
        if check.returncode == 0 and match:
            height = int(match[1])
            if h is None:
                row["found"] = str(height)
            elif h != height:
                notes.append(f"summary h={h} but solution height {height}")
            if code == 0 and summary and h == height:
                row["valid"] = "yes"
        else:
            notes.append(verdict)
    row["note"] = "; ".join(notes)
    stderr_text = (workdir / "stderr").read_text(errors="replace").strip()
    row["progress"] = [m.groups() for m in map(PROGRESS.match, stderr_text.splitlines()) if m]
    stderr_text = "\n".join(line for line in stderr_text.splitlines()
                             if not PROGRESS.match(line) and not BOUND.match(line))
    if stderr_text and row["valid"] != "yes":
        row["note"] += f" [stderr: {stderr_text.splitlines()[0][:120]}]"
    return row


def write_progress(path, table):
    """The progress lines of every instance as CSV, and a plot per instance where matplotlib is installed."""
    path.parent.mkdir(parents=True, exist_ok=True)
    with open(path, "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["instance", "h", "cpu_s", "wall_s"])
        for r in table:
            writer.writerows([r["instance"], *p] for p in r.get("progress", []))
    print(f"progress lines written to {path}", file=sys.stderr)
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("run_bench: no matplotlib: progress kept as the table only", file=sys.stderr)
        return
    for r in table:
        points = r.get("progress", [])
        if not points:
            continue
        fig, ax = plt.subplots(figsize=(5, 3.2))
        ax.step([float(p[2]) for p in points], [int(p[0]) for p in points], where="post")
        ax.set_xlabel("wall seconds")
        ax.set_ylabel("height of the best tree")
        ax.set_title(r["instance"])
        fig.tight_layout()
        image = path.with_name(f"{path.stem}-{r['instance']}.png")
        fig.savefig(image, dpi=100)
        plt.close(fig)
        print(f"plot written to {image}", file=sys.stderr)


def main(argv):
    args = parse_args(argv)
    folder = Path(args.folder).resolve()
    if not folder.is_dir():
        print(f"run_bench: {folder} is not a folder", file=sys.stderr)
        return 2
    for tool in (args.ranvik, args.checker):
        if not os.access(tool, os.X_OK):
            print(f"run_bench: {tool} is not an executable (build first, or pass --ranvik / --checker)",
                  file=sys.stderr)
            return 2
    args.ranvik = str(Path(args.ranvik).resolve())
    args.checker = str(Path(args.checker).resolve())
    best_csv = Path(args.best_csv) if args.best_csv else folder.parent / (folder.name + ".csv")
    best = {}
    if best_csv.exists():
        best = read_best(best_csv)
    else:
        print(f"run_bench: no best-depth CSV {best_csv}; ratios left empty", file=sys.stderr)

    graphs = sorted(folder.glob("*.gr"))
    if args.instances:
        wanted = [w.strip().removesuffix(".gr") for w in args.instances.split(",") if w.strip()]
        by_name = {g.stem: g for g in graphs}
        unknown = [w for w in wanted if w not in by_name]
        if unknown:
            print(f"run_bench: no such instance in {folder}: {', '.join(unknown)}", file=sys.stderr)
            return 2
        graphs = [by_name[w] for w in wanted]
    if not graphs:
        print(f"run_bench: no .gr instance in {folder}", file=sys.stderr)
        return 2
    if args.solutions:
        Path(args.solutions).mkdir(parents=True, exist_ok=True)
    output = Path(args.output) if args.output else REPO / "build" / f"bench-{folder.name}-t{args.time}.csv"

    total = len(graphs)
    print(f"run_bench: {total} instances, -time {args.time}, {args.jobs} jobs, extra options: "
          f"{' '.join(args.extra) or '(none)'}", file=sys.stderr)
    start = time.monotonic()
    done = 0
    lock = threading.Lock()
    rows = {}

    with tempfile.TemporaryDirectory(prefix="ranvik-bench-") as tmp:
        def job(index, graph):
            workdir = Path(tmp) / f"{index:04d}-{graph.stem}"
            workdir.mkdir()
            return run_instance(args, graph, workdir)

        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            futures = {pool.submit(job, i, g): g for i, g in enumerate(graphs)}
            for fut in concurrent.futures.as_completed(futures):
                row = fut.result()
                with lock:
                    done += 1
                    rows[row["instance"]] = row
                    print(f"[{done}/{total}] {row['instance']}: h={row['found'] or '-'} valid={row['valid']} "
                          f"{row['wall_s']}s {row['peak_mb']}MB  (elapsed {time.monotonic() - start:.0f}s)"
                          + (f"  {row['note']}" if row["note"] else ""), file=sys.stderr, flush=True)

    table = []
    score = 0.0
    valid = at_best = better = known = 0
    proven_walls = []
    for graph in graphs:
        row = rows[graph.stem]
        csv_n, csv_m, best_depth = best.get(graph.stem, ("", "", None))
        row.setdefault("n", csv_n)
        row.setdefault("m", csv_m)
        row["best"] = "" if best_depth is None else str(best_depth)
        row["ratio"] = ""
        ok = row["valid"] == "yes"
        valid += ok
        if ok and row["lb"] and row["found"] == row["lb"]:
            proven_walls.append(float(row["wall_s"]))
        if best_depth is not None:
            known += 1
            if ok and row["found"] and int(row["found"]) > 0:
                found = int(row["found"])
                ratio = best_depth / found
                row["ratio"] = f"{ratio:.4f}"
                score += ratio
                at_best += found == best_depth
                better += found < best_depth
        table.append(row)

    widths = {c: max(len(c), *(len(str(r[c])) for r in table)) for c in COLUMNS[:-1]}
    print("  ".join(c.rjust(widths[c]) if c != "instance" else c.ljust(widths[c]) for c in COLUMNS[:-1]) + "  note")
    for r in table:
        print("  ".join(str(r[c]).rjust(widths[c]) if c != "instance" else str(r[c]).ljust(widths[c])
                        for c in COLUMNS[:-1]) + ("  " + r["note"] if r["note"] else ""))
    print()
    print(f"instances valid: {valid}/{total}")
    print(f"score: {score:.3f} of {known} (sum of best/found, 0 for invalid or missing)")
    print(f"at best known: {at_best}   better than best known: {better}")
    if proven_walls:
        print(f"proven optimal (lb = found): {len(proven_walls)}   "
              f"mean wall time of those: {sum(proven_walls) / len(proven_walls):.2f}s")
    if known < total:
        print(f"without a best known depth: {total - known}")

    output.parent.mkdir(parents=True, exist_ok=True)
    with open(output, "w", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=COLUMNS, extrasaction="ignore")
        writer.writeheader()
        writer.writerows(table)
    print(f"table written to {output}", file=sys.stderr)
    if args.progress:
        write_progress(Path(args.progress), table)
    return 0 if valid == total else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
