#!/usr/bin/env python3
"""Height of the best tree over wall time, per instance, for several kept progress files.

Reads progress CSVs written by `run_bench.py --progress CSV` (columns instance, h,
cpu_s, wall_s: one row per -progress line), each given as LABEL=PATH or
LABEL=PATH:TABLE with the table CSV of the same run_bench.py run (-o), whose wall_s
column tells when each run ended; draws one panel per instance with one step line
per label, each held to its run's end, into the PNG given by -o. Where
matplotlib is not installed, prints the same data as a table instead: per instance
and label the first tree, the height at a quarter, half and the whole of the
run (--end, or the latest line), and the last tree.

Example, from the repository root:
    python3 bench/plot_progress.py -o bench/results/progress-threads.png \\
        --best ../shared/instances/heur.csv --end 30 \\
        "1 thread=build/progress-t1.csv:build/t1.csv" "8 threads=build/progress-t8.csv:build/t8.csv"
"""

import argparse
import csv
import sys
from pathlib import Path


def parse_args(argv):
    p = argparse.ArgumentParser(description="Plot the height of the best tree over wall time per instance.")
    p.add_argument("series", nargs="+", metavar="LABEL=CSV[:TABLE]",
                   help="a progress CSV of run_bench.py and its label, optionally with that run's table CSV")
    p.add_argument("-o", "--output", required=True, help="PNG written (the table is printed without matplotlib)")
    p.add_argument("--instances", help="comma-separated instances to draw, in this order (default: all, as met)")
    p.add_argument("--best", help="CSV of best known depths (instance,...,best_depth): drawn as a dashed line")
    p.add_argument("--end", type=float, default=0.0,
                   help="wall seconds the runs lasted: right edge and last column (default: the last line's time)")
    p.add_argument("--title", default="height of the best tree over wall time", help="title of the figure")
    args = p.parse_args(argv)
    pairs = []
    for item in args.series:
        label, sep, paths = item.partition("=")
        path, _, table = paths.partition(":")
        if not sep or not label or not path:
            p.error(f"series must be LABEL=CSV[:TABLE], got {item!r}")
        pairs.append((label, Path(path), Path(table) if table else None))
    args.series = pairs
    return args


def read_progress(path):
    """instance -> [(wall seconds, height)] in file order (heights only fall within a run)."""
    table = {}
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            table.setdefault(row["instance"], []).append((float(row["wall_s"]), int(row["h"])))
    return table


def read_ends(path):
    """instance -> wall seconds of its run, from a run_bench.py table CSV."""
    with open(path, newline="") as f:
        return {row["instance"]: float(row["wall_s"]) for row in csv.DictReader(f) if row.get("wall_s")}


def read_best(path):
    best = {}
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            value = (row.get("best_depth") or "").strip()
            if value:
                best[row["instance"].strip()] = int(value)
    return best


def height_at(points, t):
    """Height of the best tree at wall time t, None before the first tree."""
    h = None
    for wall, height in points:
        if wall > t:
            break
        h = height
    return h


def run_end(name, label, data, ends):
    """When the run of this series ended: its table's wall time, else its last line."""
    pts = data[label].get(name, [])
    last = pts[-1][0] if pts else 0.0
    return max(last, ends.get(label, {}).get(name, 0.0))


def series_end(name, data, labels, floor, ends):
    """The right edge of an instance's panel: the latest run end, at least floor."""
    return max([floor] + [run_end(name, label, data, ends) for label in labels])


def print_table(instances, data, labels, best, floor, ends):
    print("instance   series      first tree (h @ s)   h @ 1/4   h @ 1/2   h @ end   last tree (h @ s)   best")
    for name in instances:
        end = series_end(name, data, labels, floor, ends)
        for label in labels:
            pts = data[label].get(name, [])
            if not pts:
                print(f"{name:10} {label:11} (no tree)")
                continue
            cells = [height_at(pts, end * q) for q in (0.25, 0.5, 1.0)]
            cells = ["-" if c is None else str(c) for c in cells]
            first = f"{pts[0][1]} @ {pts[0][0]:.1f}"
            last = f"{pts[-1][1]} @ {pts[-1][0]:.1f}"
            print(f"{name:10} {label:11} {first:>20} {cells[0]:>9} {cells[1]:>9} {cells[2]:>9} {last:>19}"
                  f"   {best.get(name, '')}")


def plot(instances, data, labels, best, output, title, floor, ends):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, axes = plt.subplots(1, len(instances), figsize=(4.2 * len(instances), 3.4), squeeze=False)
    for ax, name in zip(axes[0], instances):
        end = series_end(name, data, labels, floor, ends) or 1.0
        for label in labels:
            pts = data[label].get(name, [])
            if not pts:
                continue
            # The last height holds until the run ended (the right edge without a table).
            stop = run_end(name, label, data, ends) if label in ends else end
            xs = [p[0] for p in pts] + [stop]
            ys = [p[1] for p in pts] + [pts[-1][1]]
            ax.step(xs, ys, where="post", label=label)
        if name in best:
            ax.axhline(best[name], linestyle="--", color="gray", linewidth=1, label="best known")
        ax.set_xlim(left=0)
        ax.set_title(name)
        ax.set_xlabel("wall seconds")
        ax.grid(True, alpha=0.3)
    axes[0][0].set_ylabel("height")
    axes[0][0].legend(fontsize=8)
    fig.suptitle(title, fontsize=10)
    fig.tight_layout()
    output.parent.mkdir(parents=True, exist_ok=True)
    fig.savefig(output, dpi=100)
    plt.close(fig)


def main(argv):
    args = parse_args(argv)
    data = {}
    ends = {}
    for label, path, table in args.series:
        for f in [path] + ([table] if table else []):
            if not f.is_file():
                print(f"plot_progress: no such file {f}", file=sys.stderr)
                return 2
        data[label] = read_progress(path)
        if table:
            ends[label] = read_ends(table)
    labels = [label for label, _, _ in args.series]
    if args.instances:
        instances = [w.strip() for w in args.instances.split(",") if w.strip()]
    else:
        instances = []
        for label in labels:
            instances += [name for name in data[label] if name not in instances]
    if not instances:
        print("plot_progress: no progress line in the given files", file=sys.stderr)
        return 1
    best = read_best(args.best) if args.best else {}
    print_table(instances, data, labels, best, args.end, ends)
    try:
        plot(instances, data, labels, best, Path(args.output), args.title, args.end, ends)
    except ImportError:
        print("plot_progress: no matplotlib: the table above only", file=sys.stderr)
        return 0
    print(f"plot written to {args.output}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
