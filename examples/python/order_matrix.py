"""Orders a sparse symmetric matrix for Cholesky factorisation and compares the
orderings: natural, scipy's reverse Cuthill-McKee, METIS's nested dissection
(through ctypes, when Debian's libmetis is installed) and ranvik's elimination
ordering. For each, ranvik.fill gives the fill (entries of the factor L not in
A), the entries of L, the height of the elimination tree (the critical path of
a parallel factorisation) and the largest front. Each ordering is a perm as
METIS gives one: A[perm][:, perm] is the matrix factored.

    PYTHONPATH=build/python /usr/bin/python3 examples/python/order_matrix.py [--side 30] [--time 5]

The matrix is the 5-point Laplacian of a side x side grid plus a few random
long-range couplings.
"""
import argparse
import ctypes
import ctypes.util
import os

import numpy as np
import scipy.sparse as sp
from scipy.sparse.csgraph import reverse_cuthill_mckee

import ranvik


def test_matrix(side, seed):
    one = sp.diags([-1, 2, -1], [-1, 0, 1], shape=(side, side))
    eye = sp.identity(side)
    A = (sp.kron(one, eye) + sp.kron(eye, one)).tolil()
    rng = np.random.default_rng(seed)
    for _ in range(side // 3):
        i, j = rng.integers(0, side * side, size=2)
        A[i, j] = A[j, i] = -0.5
    return A.tocsr()


def metis_order(A):
    """METIS_NodeND's ordering, or None without Debian's libmetis (32-bit indices)."""
    name = ctypes.util.find_library("metis")
    header = "/usr/include/metis.h"
    if name is None or not os.path.exists(header) or "#define IDXTYPEWIDTH 32" not in open(header).read():
        return None
    metis = ctypes.CDLL(name)
    G = (A - sp.diags(A.diagonal())).tocsr()
    G.eliminate_zeros()
    n = ctypes.c_int32(A.shape[0])
    xadj = np.ascontiguousarray(G.indptr, dtype=np.int32)
    adjncy = np.ascontiguousarray(G.indices, dtype=np.int32)
    perm = np.empty(A.shape[0], dtype=np.int32)
    iperm = np.empty(A.shape[0], dtype=np.int32)
    p = lambda a: a.ctypes.data_as(ctypes.POINTER(ctypes.c_int32))
    status = metis.METIS_NodeND(ctypes.byref(n), p(xadj), p(adjncy), None, None, p(perm), p(iperm))
    return perm if status == 1 else None


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--side", type=int, default=30)
    ap.add_argument("--time", type=int, default=5, help="ranvik's time limit in seconds")
    args = ap.parse_args()
    A = test_matrix(args.side, seed=1)
    n = A.shape[0]
    print(f"matrix {n} x {n}, {A.nnz} nonzeros")

    r = ranvik.solve(A, time_limit=args.time, seed=1)
    orders = {
        "natural": np.arange(n),
        "reverse Cuthill-McKee": reverse_cuthill_mckee(A, symmetric_mode=True),
        "METIS nested dissection": metis_order(A),
        "ranvik": r.permutation(),
    }
    print(f"{'ordering':<26}{'fill':>10}{'entries of L':>14}{'tree height':>13}{'front':>7}")
    for name, perm in orders.items():
        if perm is None:
            print(f"{name:<26}{'(libmetis not found)':>37}")
            continue
        f = ranvik.fill(A, perm)
        print(f"{name:<26}{f.fill:>10}{f.nonzeros:>14}{f.height:>13}{f.front:>7}")
    print(f"ranvik's tree: height {r.height}, lower bound {r.lower_bound}")


if __name__ == "__main__":
    main()
