#!/usr/bin/env python3
"""Fails when units of ui/ include each other in a ring.

A unit is x.h with x.cpp; unit A depends on unit B when a file of A has
#include "ui/.../B.h". Rings are the strongly connected components of more
than one unit. Usage: include_rings.py SOURCE_ROOT"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"(ui/[^"]+)"', re.M)


def unit_graph(root):
    graph = {}
    for path in sorted(root.glob("ui/**/*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        unit = str(path.relative_to(root).with_suffix(""))
        edges = graph.setdefault(unit, set())
        for name in INCLUDE.findall(path.read_text(errors="replace")):
            target = str(pathlib.PurePosixPath(name).with_suffix(""))
            if target != unit:
                edges.add(target)
                graph.setdefault(target, set())
    return graph


def rings(graph):
    """Tarjan's strongly connected components, without recursion."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph[child]))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return found


def main():
    root = pathlib.Path(sys.argv[1])
    graph = unit_graph(root)
    if len(graph) < 2:
        print(f"no ui units under {root}")
        return 2
    found = rings(graph)
    for ring in found:
        print(f"ring of {len(ring)} units: {' '.join(ring)}")
    if not found:
        print(f"{len(graph)} ui units, no ring")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
