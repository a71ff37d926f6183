#!/usr/bin/env python3
"""Height of the best tree over wall time, per instance, for several kept progress files.

Reads progress CSVs written by `run_bench.py --progress CSV` (columns instance, h,
cpu_s, wall_s: one row per -progress line), each given as LABEL=PATH, and draws one
panel per instance with one step line per label, into the PNG given by -o. Where
matplotlib is not installed, prints the same data as a table instead: per instance
and label the first tree, the height at a quarter, half and the whole of the
run (--end, or the latest line), and the last tree.

Example, from the repository root:
    python3 bench/plot_progress.py -o bench/results/progress-threads.png \\
        --best ../shared/instances/heur.csv --end 30 \\
        "1 thread=build/progress-t1.csv" "8 threads=build/progress-t8.csv"
"""

import argparse
import csv
import sys
from pathlib import Path


def parse_args(argv):
    p = argparse.ArgumentParser(description="Plot the height of the best tree over wall time per instance.")
    p.add_argument("series", nargs="+", metavar="LABEL=CSV", help="a progress CSV of run_bench.py and its label")
    p.add_argument("-o", "--output", required=True, help="PNG written (the table is printed without matplotlib)")
    p.add_argument("--instances", help="comma-separated instances to draw, in this order (default: all, as met)")
    p.add_argument("--best", help="CSV of best known depths (instance,...,best_depth): drawn as a dashed line")
    p.add_argument("--end", type=float, default=0.0,
                   help="wall seconds the runs lasted: right edge and last column (default: the last line's time)")
    p.add_argument("--title", default="height of the best tree over wall time", help="title of the figure")
    args = p.parse_args(argv)
    pairs = []
    for item in args.series:
        label, sep, path = item.partition("=")
        if not sep or not label or not path:
            p.error(f"series must be LABEL=CSV, got {item!r}")
        pairs.append((label, Path(path)))
    args.series = pairs
    return args


def read_progress(path):
    """instance -> [(wall seconds, height)] in file order (heights only fall within a run)."""
    table = {}
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            table.setdefault(row["instance"], []).append((float(row["wall_s"]), int(row["h"])))
    return table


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


def series_end(name, data, labels, floor):
    """The right edge of an instance's panel: the run length or the last line's time, whichever is later."""
    return max([floor] + [data[label][name][-1][0] for label in labels if data[label].get(name)])


def print_table(instances, data, labels, best, floor):
    print("instance   series      first tree (h @ s)   h @ 1/4   h @ 1/2   h @ end   last tree (h @ s)   best")
    for name in instances:
        end = series_end(name, data, labels, floor)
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


def plot(instances, data, labels, best, output, title, floor):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, axes = plt.subplots(1, len(instances), figsize=(4.2 * len(instances), 3.4), squeeze=False)
    for ax, name in zip(axes[0], instances):
        end = series_end(name, data, labels, floor) or 1.0
        for label in labels:
            pts = data[label].get(name, [])
            if not pts:
                continue
            # The last height holds until the right edge: the run kept it to its end.
            xs = [p[0] for p in pts] + [end * 1.02]
            ys = [p[1] for p in pts] + [pts[-1][1]]
            ax.step(xs, ys, where="post", label=label)
        if name in best:
            ax.axhline(best[name], linestyle="--", color="gray", linewidth=1, label="best known")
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
    for label, path in args.series:
        if not path.is_file():
            print(f"plot_progress: no such file {path}", file=sys.stderr)
            return 2
        data[label] = read_progress(path)
    labels = [label for label, _ in args.series]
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
    print_table(instances, data, labels, best, args.end)
    try:
        plot(instances, data, labels, best, Path(args.output), args.title, args.end)
    except ImportError:
        print("plot_progress: no matplotlib: the table above only", file=sys.stderr)
        return 0
    print(f"plot written to {args.output}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
