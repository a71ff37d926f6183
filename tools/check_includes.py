#!/usr/bin/env python3
"""Checks the includes between the modules of src/ (a module is a .h/.cpp pair).

Fails on an include cycle between modules, and on an include that climbs the
layer order of docs/architecture.md: its folder list under src/ ranks the layers
from the top down, and a module includes only modules of its own layer or of
the layers above it. A folder of src/ missing from that list fails too.

Usage: check_includes.py [ROOT]   (ROOT: the checkout, by default this script's)
"""
import os
import re
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
SRC = os.path.join(ROOT, 'src')
DOC = os.path.join(ROOT, 'docs', 'architecture.md')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)\.h"', re.M)


def layer_ranks(doc_path):
    """The rank of each layer, 0 for the top one, from the folder list of the
    architecture doc: the lines `  name/  text` that follow the line `src/`."""
    ranks = {}
    inside = False
    with open(doc_path, encoding='utf-8') as f:
        for line in f:
            if line.rstrip() == 'src/':
                inside = True
                continue
            if not inside:
                continue
            m = re.match(r'^  ([a-z0-9_]+)/\s', line)
            if m:
                ranks.setdefault(m.group(1), len(ranks))
            elif not line.startswith('    '):
                break  # the end of the src/ list: the next top-level entry
    return ranks


def module_includes(src):
    deps = {}
    for folder, _, files in os.walk(src):
        for f in files:
            if not f.endswith(('.h', '.cpp')):
                continue
            module = os.path.relpath(os.path.join(folder, os.path.splitext(f)[0]), src).replace(os.sep, '/')
            with open(os.path.join(folder, f), encoding='utf-8') as text:
                deps.setdefault(module, set()).update(m for m in INCLUDE.findall(text.read()) if m != module)
    return deps


def cycles_of(deps):
    """Strongly connected components of more than one module (Tarjan's algorithm, iterative)."""
    index, low, on_stack, stack, cycles, counter = {}, {}, set(), [], [], [0]
    for start in sorted(deps):
        if start in index:
            continue
        work = [(start, iter(sorted(deps.get(start, ()))))]
        index[start] = low[start] = counter[0]; counter[0] += 1
        stack.append(start); on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in deps:
                    continue
                if child not in index:
                    index[child] = low[child] = counter[0]; counter[0] += 1
                    stack.append(child); on_stack.add(child)
                    work.append((child, iter(sorted(deps[child]))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    m = stack.pop(); on_stack.discard(m); component.append(m)
                    if m == node:
                        break
                if len(component) > 1:
                    cycles.append(sorted(component))
    return cycles


def layer_faults(deps, ranks):
    """The modules whose folder the list lacks, and the includes of a module of
    a lower layer (of greater rank) from a higher one."""
    faults = []
    layer = lambda module: module.split('/')[0]
    for folder in sorted({layer(m) for m in deps} - set(ranks)):
        faults.append(f'layer {folder}/ of src/ is missing from the list of docs/architecture.md')
    for module in sorted(deps):
        if layer(module) not in ranks:
            continue
        for dep in sorted(deps[module]):
            if dep in deps and layer(dep) in ranks and ranks[layer(dep)] > ranks[layer(module)]:
                faults.append(f'upward include: {module} ({layer(module)}/) includes {dep} '
                              f'({layer(dep)}/, a layer below it)')
    return faults


def main():
    ranks = layer_ranks(DOC)
    if not ranks:
        print('no layer list under src/ found in docs/architecture.md')
        return 1
    deps = module_includes(SRC)
    faults = [f'include cycle between modules: {", ".join(c)}' for c in cycles_of(deps)]
    faults += layer_faults(deps, ranks)
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f'no include cycle among {len(deps)} modules, none against the order of {len(ranks)} layers')
    return 0


if __name__ == '__main__':
    sys.exit(main())
