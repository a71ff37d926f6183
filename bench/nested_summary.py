#!/usr/bin/env python3
"""Summarises rows of ranvik-nested-bench.

Reads the CSV rows (name,n,m,hubs,taken,seed,nseps,ufactor,pfactor,ccorder,height,seconds)
of one or more files. With --best (the best known depths) it writes two tables: per
option combination (mean over the seeds of the score best/height summed over the
graphs, mean seconds, graphs where the combination is the lowest) and per graph
(default call, lowest of all, its options). With --seeds also the score of the lowest
of k seeds per combination. With --hubs it writes, per graph and combination, the
mean and lowest height over the seeds and the mean against the same options without
hubs taken first; with --rules also that ratio per hub rule over the graphs.

Examples:
    python3 bench/nested_summary.py --best ../shared/instances/heur.csv \\
        --options out/options.csv --graphs out/graphs.csv rows/*.csv
    python3 bench/nested_summary.py --hubs out/hubs.csv rows/*.csv
"""

import argparse
import csv
import statistics
import sys
from collections import defaultdict

FIELDS = "name,n,m,hubs,taken,seed,nseps,ufactor,pfactor,ccorder,height,seconds".split(",")


def read_rows(paths):
    rows = []
    for p in paths:
        with open(p) as f:
            for rec in csv.reader(f):
                if not rec or rec[0] == "name":
                    continue
                r = dict(zip(FIELDS, rec))
                for k in FIELDS[1:]:
                    r[k] = float(r[k]) if k == "seconds" else (r[k] if k == "hubs" else int(r[k]))
                rows.append(r)
    return rows


def hub_table(rows, path):
    groups = defaultdict(list)
    for r in rows:
        groups[(r["name"], r["hubs"], r["nseps"], r["ufactor"], r["pfactor"], r["ccorder"])].append(r)
    base = {}
    for (g, hubs, *opts), rs in groups.items():
        if hubs == "0" and opts[2] == -1:
            base[(g, *opts)] = statistics.mean(r["height"] for r in rs)
    order = sorted(groups, key=lambda k: (groups[k][0]["n"], k[0], k[2:], k[1] != "0", groups[k][0]["taken"]))
    with open(path, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["instance", "n", "m", "hubs", "taken", "nseps", "ufactor", "pfactor", "seeds", "mean_height",
                    "lowest", "vs_no_hubs", "mean_seconds"])
        for k in order:
            rs = groups[k]
            mean = statistics.mean(r["height"] for r in rs)
            b = base.get((k[0], k[2], k[3], -1, k[5])) or base.get((k[0], k[2], k[3], k[4], k[5]))
            w.writerow([k[0], rs[0]["n"], rs[0]["m"], k[1], rs[0]["taken"], k[2], k[3], k[4], len(rs), f"{mean:.1f}",
                        min(r["height"] for r in rs), f"{mean / b:.3f}" if b else "",
                        f"{statistics.mean(r['seconds'] for r in rs):.3f}"])


def rule_table(path_in, path_out):
    """Per hub rule and separator count: the mean, worst and best of vs_no_hubs over the graphs."""
    by = defaultdict(list)
    for r in csv.DictReader(open(path_in)):
        rule = r["hubs"] if r["pfactor"] == "-1" else "pfactor " + r["pfactor"]
        by[(r["nseps"], r["ufactor"], rule)].append((r["instance"], float(r["vs_no_hubs"])))
    with open(path_out, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["nseps", "ufactor", "rule", "graphs", "mean_vs_no_hubs", "worst", "best", "mean_generated",
                    "mean_shared"])
        for k in sorted(by, key=lambda k: (k[0], k[1], statistics.mean(x for _, x in by[k]))):
            v = [x for _, x in by[k]]
            gen = [x for g, x in by[k] if not g.startswith("heur_")]
            shared = [x for g, x in by[k] if g.startswith("heur_")]
            w.writerow([*k, len(v), f"{statistics.mean(v):.3f}", f"{max(v):.3f}", f"{min(v):.3f}",
                        f"{statistics.mean(gen):.3f}" if gen else "", f"{statistics.mean(shared):.3f}" if shared else ""])


def seeds_table(rows, best, path):
    """Best of k seeds (k = 1, 2, 3, 5 of the seeds 1..5, every cyclic window averaged) per
    combination without hubs: the score against the best known depths and the seconds of the k calls."""
    h = defaultdict(lambda: defaultdict(dict))
    t = defaultdict(lambda: defaultdict(dict))
    for r in rows:
        if r["hubs"] != "0" or r["pfactor"] != -1 or r["ccorder"] != -1 or r["seed"] < 1:
            continue
        k = (1 if r["nseps"] == -1 else r["nseps"], 200 if r["ufactor"] == -1 else r["ufactor"])
        h[k][r["name"]][r["seed"]] = r["height"]
        t[k][r["name"]][r["seed"]] = r["seconds"]
    graphs = sorted({r["name"] for r in rows})
    with open(path, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["nseps", "ufactor", "calls", "score", "mean_seconds_per_graph"])
        for k in sorted(h):
            if not all(set(range(1, 6)) <= set(h[k].get(g, {})) for g in graphs):
                continue
            for calls in (1, 2, 3, 5):
                score = secs = 0.0
                for g in graphs:
                    vals = [h[k][g][s] for s in range(1, 6)]
                    lows = [min(vals[(i + j) % 5] for j in range(calls)) for i in range(5)]
                    score += statistics.mean(best[g] / x for x in lows)
                    secs += statistics.mean(t[k][g][s] for s in range(1, 6)) * calls
                w.writerow([*k, calls, f"{score:.3f}", f"{secs / len(graphs):.2f}"])


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("rows", nargs="+")
    ap.add_argument("--best", help="CSV with columns instance and best_depth")
    ap.add_argument("--reference", help="CSV with columns instance and found (one default call)")
    ap.add_argument("--options", help="per option combination table to write (with --best)")
    ap.add_argument("--graphs", help="per graph table to write (with --best)")
    ap.add_argument("--hubs", help="per graph and hub rule table to write")
    ap.add_argument("--rules", help="with --hubs: per hub rule table to write")
    ap.add_argument("--seeds", help="with --best: best-of-k-seeds table to write")
    a = ap.parse_args()
    if a.hubs:
        hub_table(read_rows(a.rows), a.hubs)
        if a.rules:
            rule_table(a.hubs, a.rules)
    if not a.best:
        return 0
    if not (a.options and a.graphs):
        ap.error("--best needs --options and --graphs")

    best = {}
    with open(a.best) as f:
        for r in csv.DictReader(f):
            best[r["instance"]] = int(r["best_depth"] if "best_depth" in r else r["best"])
    ref = {}
    if a.reference:
        with open(a.reference) as f:
            for r in csv.DictReader(f):
                ref[r["instance"]] = int(r["found"])
    rows = [r for r in read_rows(a.rows) if r["name"] in best]
    if a.seeds:
        seeds_table(rows, best, a.seeds)
    graphs = sorted({r["name"] for r in rows}, key=lambda g: (min(r["n"] for r in rows if r["name"] == g), g))

    def key(r):
        return (r["hubs"], r["nseps"], r["ufactor"], r["pfactor"], r["ccorder"])

    swept = defaultdict(lambda: defaultdict(list))  # combination -> graph -> rows of seeds >= 1
    for r in rows:
        if r["seed"] >= 1:
            swept[key(r)][r["name"]].append(r)
    lowest = {g: min(r["height"] for r in rows if r["name"] == g) for g in graphs}

    with open(a.options, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["hubs", "nseps", "ufactor", "pfactor", "ccorder", "graphs", "seeds", "score_mean_seed",
                    "score_best_seed", "mean_seconds", "graphs_lowest"])
        for k in sorted(swept, key=lambda k: (str(k[0]), k[1:])):
            per = swept[k]
            if set(per) != set(graphs):
                continue
            seeds = min(len(v) for v in per.values())
            mean_score = sum(statistics.mean(best[g] / r["height"] for r in per[g]) for g in graphs)
            best_score = sum(best[g] / min(r["height"] for r in per[g]) for g in graphs)
            secs = statistics.mean(r["seconds"] for g in graphs for r in per[g])
            low = sum(1 for g in graphs if min(r["height"] for r in per[g]) == lowest[g])
            w.writerow([k[0], *k[1:], len(graphs), seeds, f"{mean_score:.3f}", f"{best_score:.3f}", f"{secs:.3f}", low])

    with open(a.graphs, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["instance", "n", "m", "best_known", "reference", "default", "seed0", "mean_seeds_default",
                    "lowest", "lowest_options", "ratio_default", "ratio_lowest"])
        tot = defaultdict(float)
        for g in graphs:
            gr = [r for r in rows if r["name"] == g]
            d = [r["height"] for r in gr if r["seed"] == -1 and key(r) == ("0", -1, -1, -1, -1)]
            s0 = [r["height"] for r in gr if r["seed"] == 0 and key(r) == ("0", -1, -1, -1, -1)]
            ms = [r["height"] for r in gr if r["seed"] >= 1 and r["nseps"] in (-1, 1) and r["ufactor"] in (-1, 200)
                  and r["hubs"] == "0" and r["pfactor"] == -1 and r["ccorder"] == -1]
            lo = min(gr, key=lambda r: (r["height"], r["seconds"]))
            opts = f"hubs {lo['hubs']} nseps {lo['nseps']} ufactor {lo['ufactor']} pfactor {lo['pfactor']} seed {lo['seed']}"
            dv = d[0] if d else ""
            w.writerow([g, gr[0]["n"], gr[0]["m"], best[g], ref.get(g, ""), dv, s0[0] if s0 else "",
                        f"{statistics.mean(ms):.1f}" if ms else "", lo["height"], opts,
                        f"{best[g] / dv:.4f}" if d else "", f"{best[g] / lo['height']:.4f}"])
            if d:
                tot["default"] += best[g] / dv
            if s0:
                tot["seed0"] += best[g] / s0[0]
            if g in ref:
                tot["reference"] += best[g] / ref[g]
            tot["lowest"] += best[g] / lo["height"]
        print(" ".join(f"{k}={v:.3f}" for k, v in tot.items()), f"graphs={len(graphs)}")


if __name__ == "__main__":
    sys.exit(main())
