"""Plots the progress of a ranvik solve with matplotlib: the height of the best
tree and the proven lower bound against the seconds, to a PNG file.

    PYTHONPATH=build/python /usr/bin/python3 examples/python/plot_progress.py [--graph FILE] [--time 10] [--out progress.png]

Without --graph, a random geometric graph of 2000 vertices is solved.
"""
import argparse

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import networkx as nx

import ranvik


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--graph", help="a graph file in any format ranvik reads")
    ap.add_argument("--time", type=int, default=10, help="time limit in seconds")
    ap.add_argument("--out", default="progress.png")
    args = ap.parse_args()
    G = ranvik.read(args.graph) if args.graph else nx.random_geometric_graph(2000, 0.04, seed=1)

    seconds, heights, bounds = [], [], []

    def progress(height, lower_bound, at):
        seconds.append(at)
        heights.append(height)
        bounds.append(lower_bound)

    r = ranvik.solve(G, time_limit=args.time, seed=1, progress=progress)
    seconds.append(r.seconds)
    heights.append(r.height)
    bounds.append(r.lower_bound)

    fig, ax = plt.subplots(figsize=(7, 4))
    ax.step(seconds, heights, where="post", label="height of the best tree")
    ax.step(seconds, bounds, where="post", label="proven lower bound")
    ax.set_xlabel("seconds")
    ax.set_ylabel("height")
    ax.set_title(f"ranvik: height {r.height}, lower bound {r.lower_bound}, {r.runs} runs")
    ax.legend()
    fig.tight_layout()
    fig.savefig(args.out, dpi=100)
    print(f"{len(heights) - 1} lower trees, final height {r.height}: {args.out}")


if __name__ == "__main__":
    main()
