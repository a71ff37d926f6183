"""Draws the elimination tree ranvik finds for a graph, by levels, to a PNG
file: the roots on top, each vertex one level below its parent. By default the
co-appearance graph of Les Miserables, whose characters label the tree.

    PYTHONPATH=build/python /usr/bin/python3 examples/python/draw_tree.py [--graph FILE] [--time 2] [--out tree.png]
"""
import argparse

import matplotlib

matplotlib.use("Agg")
import networkx as nx

import ranvik


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--graph", help="a graph file in any format ranvik reads")
    ap.add_argument("--time", type=int, default=2, help="time limit in seconds")
    ap.add_argument("--out", default="tree.png")
    args = ap.parse_args()
    G = ranvik.read(args.graph) if args.graph else nx.les_miserables_graph()
    r = ranvik.solve(G, time_limit=args.time, seed=1)
    ax = ranvik.draw(r, labels=True)
    ax.figure.tight_layout()
    ax.figure.savefig(args.out, dpi=120)
    print(f"height {r.height} (lower bound {r.lower_bound}): the tree is in {args.out}")


if __name__ == "__main__":
    main()
