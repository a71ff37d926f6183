"""Scores and overheads of the batch runs: python3 summary.py OUT (local and dask tables)."""
import csv, json, sys, collections, os
out = sys.argv[1]
best = {r["instance"].strip(): int(r["best_depth"]) for r in csv.DictReader(open("/work/shared/instances/heur.csv")) if r["best_depth"].strip()}
for run in ("local", "dask"):
    rows = [json.loads(l) for l in open(f"{out}/{run}/results.jsonl")]
    checks = dict(l.split(" ", 1) for l in open(f"{out}/{run}-check.txt").read().splitlines())
    score = at = below = proven = valid = 0
    for r in rows:
        name = os.path.basename(r["graph"])[:-3]
        ok = checks.get(name, "") == f"valid height {r['height']}"
        valid += ok
        if ok and name in best:
            score += best[name] / r["height"]; at += r["height"] == best[name]; below += r["height"] < best[name]
        proven += bool(r["proven"])
    # Wall time beyond the solve: within each row (process or task start to the row, minus the solve's
    # seconds), and on Dask the gaps between one task's end and the next one's start on a worker.
    if "ended" not in rows[0]:
        print(run, f"valid {valid}/{len(rows)} score {score:.2f} at best {at} below {below} proven {proven}"); continue
    within = sum(r["ended"] - r["started"] - r["seconds"] for r in rows) / len(rows)
    line = f"{run}: valid {valid}/{len(rows)} score {score:.2f} at best {at} below {below} proven {proven} overhead within a row {within:.3f} s"
    if run == "dask":
        by = collections.defaultdict(list)
        for r in rows: by[r["worker"]].append((r["started"], r["ended"]))
        gaps = sum(max(0, b[0] - a[1]) for v in by.values() for a, b in zip(sorted(v), sorted(v)[1:]))
        line += f", gaps between tasks {gaps / len(rows):.3f} s per graph ({len(by)} worker processes)"
    print(line)
