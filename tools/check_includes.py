#!/usr/bin/env python3
"""Fails on an include cycle between modules of src/ (a module is a .h/.cpp pair)."""
import os
import re
import sys

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src')
include = re.compile(r'^\s*#\s*include\s+"([^"]+)\.h"', re.M)
deps = {}
for folder, _, files in os.walk(root):
    for f in files:
        if not f.endswith(('.h', '.cpp')):
            continue
        module = os.path.relpath(os.path.join(folder, os.path.splitext(f)[0]), root)
        text = open(os.path.join(folder, f), encoding='utf-8').read()
        deps.setdefault(module, set()).update(m for m in include.findall(text) if m != module)

# Strongly connected components (Tarjan's algorithm, iterative).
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

for c in cycles:
    print('include cycle between modules: ' + ', '.join(c))
if cycles:
    sys.exit(1)
print(f'no include cycle among {len(deps)} modules')
