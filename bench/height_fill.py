#!/usr/bin/env python3
"""Height of the elimination tree against the fill of the factor, for the
orderings of ranvik, METIS's nested dissection and reverse Cuthill-McKee, on a
few sparse symmetric matrices that anyone can make again: 2-D grids (5-point
Laplacians), a 3-D grid (7-point) and a random geometric graph (a mesh-like
pattern). The height is the critical path of a parallel sparse Cholesky
factorization; the entries of L its memory. Writes a CSV and a PNG of one panel
per matrix.

Example, from the repository root, with the module of a build:
    PYTHONPATH=build/python /usr/bin/python3 bench/height_fill.py --time 10 \\
        --csv bench/results/2027-01-04-height-fill/height-fill.csv -o docs/height-fill.png

METIS comes through ctypes from Debian's libmetis (32-bit indices); without it
its rows are left out.
"""
import argparse
import csv
import ctypes
import ctypes.util
import os
import time

import networkx as nx
import numpy as np
import scipy.sparse as sp
from scipy.sparse.csgraph import reverse_cuthill_mckee

import ranvik


def laplacian_grid(*sides):
    """The pattern of the Laplacian of a grid of these sides (2 or 3 of them)."""
    one = [sp.diags([1, 1, 1], [-1, 0, 1], shape=(s, s)) for s in sides]
    eye = [sp.identity(s) for s in sides]
    A = None
    for d in range(len(sides)):
        term = one[d] if d == 0 else eye[0]
        for e in range(1, len(sides)):
            term = sp.kron(term, one[e] if e == d else eye[e])
        A = term if A is None else A + term
    return sp.csr_matrix(A)


def matrices():
    yield "grid 30 x 30", laplacian_grid(30, 30)
    yield "grid 60 x 60", laplacian_grid(60, 60)
    yield "grid 12 x 12 x 12", laplacian_grid(12, 12, 12)
    G = nx.random_geometric_graph(3000, 0.035, seed=1)
    yield "geometric 3000", nx.to_scipy_sparse_array(G, nodelist=range(3000), format="csr") + sp.identity(3000)


def metis_order(A):
    """METIS_NodeND's perm (perm[k] is the row eliminated k-th), or None."""
    name = ctypes.util.find_library("metis")
    header = "/usr/include/metis.h"
    if name is None or not os.path.exists(header) or "#define IDXTYPEWIDTH 32" not in open(header).read():
        return None
    metis = ctypes.CDLL(name)
    G = sp.csr_matrix(A - sp.diags(A.diagonal()))
    G.eliminate_zeros()
    n = ctypes.c_int32(A.shape[0])
    xadj = np.ascontiguousarray(G.indptr, dtype=np.int32)
    adjncy = np.ascontiguousarray(G.indices, dtype=np.int32)
    perm = np.empty(A.shape[0], dtype=np.int32)
    iperm = np.empty(A.shape[0], dtype=np.int32)
    p = lambda a: a.ctypes.data_as(ctypes.POINTER(ctypes.c_int32))
    status = metis.METIS_NodeND(ctypes.byref(n), p(xadj), p(adjncy), None, None, p(perm), p(iperm))
    return perm.astype(np.int64) if status == 1 else None


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--time", type=int, default=10, help="ranvik's time limit per matrix, seconds (default 10)")
    ap.add_argument("--csv", default="height-fill.csv", help="the table written")
    ap.add_argument("-o", "--output", default="height-fill.png", help="the plot written")
    args = ap.parse_args()
    rows = []
    for name, A in matrices():
        start = time.monotonic()
        r = ranvik.solve(A, time_limit=args.time, seed=1)
        print(f"{name}: ranvik height {r.height} (lower bound {r.lower_bound}) in {time.monotonic() - start:.1f} s",
              flush=True)
        orders = {"ranvik": r.permutation(), "METIS": metis_order(A),
                  "reverse Cuthill-McKee": reverse_cuthill_mckee(A, symmetric_mode=True)}
        for method, perm in orders.items():
            if perm is None:
                continue
            f = ranvik.fill(A, perm)
            rows.append({"matrix": name, "n": A.shape[0], "method": method, "height": f.height,
                         "nonzeros": f.nonzeros, "fill": f.fill, "flops": int(f.flops), "front": f.front})
            print(f"  {method:<22} height {f.height:>6}  entries of L {f.nonzeros:>10}  fill {f.fill:>10}  "
                  f"front {f.front:>5}", flush=True)
    with open(args.csv, "w", newline="") as out:
        w = csv.DictWriter(out, fieldnames=list(rows[0]))
        w.writeheader()
        w.writerows(rows)

    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    from matplotlib.ticker import NullFormatter, StrMethodFormatter

    names = list(dict.fromkeys(row["matrix"] for row in rows))
    fig, axes = plt.subplots(1, len(names), figsize=(3.3 * len(names), 3.6), squeeze=False)
    markers = {"ranvik": "o", "METIS": "s", "reverse Cuthill-McKee": "^"}
    for ax, name in zip(axes[0], names):
        mine = [row for row in rows if row["matrix"] == name]
        for row in mine:
            ax.scatter(row["nonzeros"], row["height"], marker=markers[row["method"]], s=45, label=row["method"])
            ax.annotate(f"{row['height']}", (row["nonzeros"], row["height"]), xytext=(5, -3),
                        textcoords="offset points", fontsize=7)
        ax.set_xscale("log")
        ax.set_yscale("log")
        xs = [row["nonzeros"] for row in mine]
        ys = [row["height"] for row in mine]
        ax.set_xlim(min(xs) / 1.25, max(xs) * 1.6)
        ax.set_ylim(min(ys) / 1.5, max(ys) * 1.5)
        for axis in (ax.xaxis, ax.yaxis):
            axis.set_major_formatter(StrMethodFormatter("{x:,.0f}"))
            axis.set_minor_formatter(NullFormatter())
        ax.set_title(f"{name} (n = {mine[0]['n']:,})", fontsize=9)
        ax.set_xlabel("entries of L (memory)", fontsize=8)
        ax.tick_params(labelsize=7)
        ax.grid(True, which="major", linewidth=0.3)
    axes[0][0].set_ylabel("elimination tree height (critical path)", fontsize=8)
    axes[0][0].legend(fontsize=7, loc="center right")
    fig.tight_layout()
    fig.savefig(args.output, dpi=110)
    print(f"wrote {args.csv} and {args.output}")


if __name__ == "__main__":
    main()
