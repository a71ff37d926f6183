"""Solves a networkx graph with ranvik: the co-appearance graph of the characters
of Les Miserables, whose nodes are names. Prints the tree from its root down to
the depth given (3 by default), the height and whether it is proven optimal.

    PYTHONPATH=build/python /usr/bin/python3 examples/python/solve_networkx.py [seconds]
"""
import sys

import networkx as nx

import ranvik


def main():
    seconds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    G = nx.les_miserables_graph()
    r = ranvik.solve(G, time_limit=seconds, seed=1)
    print(f"{G.number_of_nodes()} characters, {G.number_of_edges()} co-appearances")
    print(f"height {r.height}, lower bound {r.lower_bound}, {'optimal' if r.proven else 'not proven optimal'}")

    T = r.to_networkx()  # edges parent -> child
    for root in (v for v, p in r.parents.items() if p is None):
        for v, depth in nx.shortest_path_length(T, root).items():
            if depth < 3:
                print("  " * depth + str(v))
    valid, height = ranvik.check(G, r.parents)
    assert valid and height == r.height
    print("first eliminated:", ", ".join(r.order()[:5]))


if __name__ == "__main__":
    main()
