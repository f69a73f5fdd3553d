#!/usr/bin/env python3
"""Finds include cycles among the app/ folder's components.

A component is a header with the source files that implement it: foo.h with foo.cpp, and with any
other source file that defines members of a class foo.h declares (a class split over several
files is one component). Component A depends on component B when a file of A includes B's header.
A cycle means two features reach into each other's implementation; the script prints each cycle
and exits 1, or prints nothing and exits 0.

Usage: app_include_cycles.py [ROOT]   (ROOT: the repository, by default the script's parent folder)
"""
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
app = os.path.join(root, "app")

files = []
for folder, _, names in os.walk(app):
    for name in names:
        if name.endswith((".h", ".cpp")):
            files.append(os.path.relpath(os.path.join(folder, name), root))

include_re = re.compile(r'^\s*#\s*include\s*"(app/[^"]+)"', re.M)
class_re = re.compile(r"^(?:class|struct)\s+(\w+)\b[^;]*$", re.M)
member_re = re.compile(r"^[\w:<>,\s\*&~]*?\b(\w+)::~?\w+\s*\(", re.M)


def read(path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        return f.read()


texts = {path: read(path) for path in files}
headers = [path for path in files if path.endswith(".h")]
# The header that declares each class.
declared_in = {}
for header in headers:
    for name in class_re.findall(texts[header]):
        declared_in.setdefault(name, header)

# Each file's component: a header is its own; a source file belongs to its namesake header, else to
# the header of the class whose members it defines most often, else to itself.
component = {}
for path in files:
    if path.endswith(".h"):
        component[path] = path
        continue
    namesake = path[:-4] + ".h"
    if namesake in texts:
        component[path] = namesake
        continue
    counts = {}
    for cls in member_re.findall(texts[path]):
        header = declared_in.get(cls)
        if header:
            counts[header] = counts.get(header, 0) + 1
    component[path] = max(counts, key=counts.get) if counts else path

edges = {}
for path in files:
    a = component[path]
    for included in include_re.findall(texts[path]):
        if included in component:
            b = component[included]
            if a != b:
                edges.setdefault(a, set()).add(b)

# Strongly connected components (Tarjan); every one with more than one member is a cycle.
index, low, on_stack, stack, cycles = {}, {}, set(), [], []
counter = [0]


def visit(node):
    index[node] = low[node] = counter[0]
    counter[0] += 1
    stack.append(node)
    on_stack.add(node)
    for nxt in sorted(edges.get(node, ())):
        if nxt not in index:
            visit(nxt)
            low[node] = min(low[node], low[nxt])
        elif nxt in on_stack:
            low[node] = min(low[node], index[nxt])
    if low[node] == index[node]:
        group = []
        while True:
            member = stack.pop()
            on_stack.discard(member)
            group.append(member)
            if member == node:
                break
        if len(group) > 1:
            cycles.append(sorted(group))


sys.setrecursionlimit(10000)
for node in sorted(set(component.values())):
    if node not in index:
        visit(node)

for group in cycles:
    members = ", ".join(group)
    sources = sorted(p for p in files if component[p] in group and p not in group)
    print(f"app include cycle among {members}" + (f" (with {', '.join(sources)})" if sources else ""))
sys.exit(1 if cycles else 0)
