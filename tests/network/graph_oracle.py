#!/usr/bin/env python3
"""Writes the golden files of the graph analysis oracle test.

Each case is a reaction network generated from a fixed seed, followed by what NetworkX
(Debian package python3-networkx) computes for the compound graph the analysis builds from it:
an edge x -> y for every reaction with coefficient -1 for x and +1 for y (other coefficients
make no edge). Run from the source tree after changing the generator; commit the output:

    python3 tests/network/graph_oracle.py tests/network/data/oracle

Golden file layout (whitespace-separated, one record per line):
    network N M                     N compounds C1..CN, M reactions
    reaction NAME K c1 k1 ... cK kK compound numbers and coefficients
    components COUNT                undirected components, single nodes included
    strongcount COUNT               strong components
    component SIZE m1 ... mSIZE     each undirected component of size >= 2
    strong SIZE m1 ... mSIZE        each strong component of size >= 2
    mean cluster|strong K MEAN      main (largest) component: size, mean distance (%.2f)
    sum cluster|strong NODE SUM     distance sum of each member within it
    articulation NODE COUNT s1 ...  cut nodes of the main cluster, sizes by smallest member
    bridge A B COUNT s1 ...         bridges of the main cluster, likewise
    directed / undirected           then N rows of N distances (0 = unreachable; the
                                    diagonal holds the shortest cycle through the node)
"""

import os
import random
import sys

import networkx as nx

SIZES = [(1, 30), (2, 60), (3, 120), (4, 200), (5, 300)]


def generate(seed, n):
    rng = random.Random(seed)
    reactions = []
    m = int(n * 1.25)
    # A few compounds stay out of every reaction: isolated nodes.
    used = list(range(1, n + 1))
    rng.shuffle(used)
    used = sorted(used[: n - max(1, n // 15)])
    for r in range(1, m + 1):
        picks = rng.sample(used, rng.choice([2, 3, 3, 4]))
        split = rng.randint(1, len(picks) - 1)
        terms = [(c, -1) for c in picks[:split]] + [(c, 1) for c in picks[split:]]
        if rng.random() < 0.05:
            c, k = terms[0]
            terms[0] = (c, 2 * k)
        reactions.append(("R%d" % r, terms))
    return reactions


def compound_graph(n, reactions):
    g = nx.DiGraph()
    g.add_nodes_from(range(1, n + 1))
    for _, terms in reactions:
        for x, kx in terms:
            for y, ky in terms:
                if kx == -1 and ky == 1 and x != y:
                    g.add_edge(x, y)
    return g


def largest_unique(components):
    sizes = sorted((len(c) for c in components), reverse=True)
    return len(sizes) < 2 or sizes[0] > sizes[1]


def distance_matrix(g, n, directed):
    rows = []
    for s in range(1, n + 1):
        lengths = nx.single_source_shortest_path_length(g, s)
        row = [lengths.get(t, 0) if t != s else 0 for t in range(1, n + 1)]
        if directed:
            cycle = [lengths[u] + 1 for u in g.predecessors(s) if u in lengths]
            row[s - 1] = min(cycle) if cycle else 0
        else:
            row[s - 1] = 2 if g.degree(s) > 0 else 0
        rows.append(row)
    return rows


def sizes_by_smallest(graph):
    parts = sorted(nx.connected_components(graph), key=min)
    return [len(p) for p in parts]


def main_component_lines(kind, graph, members):
    sub = graph.subgraph(members)
    lengths = dict(nx.all_pairs_shortest_path_length(sub))
    k = len(members)
    sums = {m: sum(lengths[m][x] for x in members if x != m) for m in members}
    mean = (sum(sums.values()) / k) / (k - 1) if k > 1 else 0.0
    lines = ["mean %s %d %.2f" % (kind, k, mean)]
    lines += ["sum %s %d %d" % (kind, m, sums[m]) for m in sorted(members)]
    return lines


def case(seed, n):
    attempt = seed
    while True:
        reactions = generate(attempt, n)
        g = compound_graph(n, reactions)
        u = g.to_undirected()
        clusters = list(nx.connected_components(u))
        strong = list(nx.strongly_connected_components(g))
        if largest_unique(clusters) and largest_unique(strong):
            break
        attempt += 1000
    lines = ["network %d %d" % (n, len(reactions))]
    for name, terms in reactions:
        lines.append("reaction %s %d %s" % (name, len(terms), " ".join("%d %d" % t for t in terms)))
    lines.append("components %d" % len(clusters))
    lines.append("strongcount %d" % len(strong))
    for c in sorted(clusters, key=min):
        if len(c) >= 2:
            lines.append("component %d %s" % (len(c), " ".join(map(str, sorted(c)))))
    for c in sorted(strong, key=min):
        if len(c) >= 2:
            lines.append("strong %d %s" % (len(c), " ".join(map(str, sorted(c)))))
    main = max(clusters, key=len)
    lines += main_component_lines("cluster", u, main)
    lines += main_component_lines("strong", g, max(strong, key=len))
    sub = u.subgraph(main)
    for v in sorted(nx.articulation_points(sub)):
        rest = sub.copy()
        rest.remove_node(v)
        sizes = sizes_by_smallest(rest)
        lines.append("articulation %d %d %s" % (v, len(sizes), " ".join(map(str, sizes))))
    for a, b in sorted(tuple(sorted(e)) for e in nx.bridges(sub)):
        rest = sub.copy()
        rest.remove_edge(a, b)
        sizes = sizes_by_smallest(rest)
        lines.append("bridge %d %d %d %s" % (a, b, len(sizes), " ".join(map(str, sizes))))
    for kind, graph, directed in (("directed", g, True), ("undirected", u, False)):
        lines.append(kind)
        lines += ["\t".join(map(str, row)) for row in distance_matrix(graph, n, directed)]
    return "\n".join(lines) + "\n"


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "tests/network/data/oracle"
    os.makedirs(folder, exist_ok=True)
    for seed, n in SIZES:
        with open(os.path.join(folder, "case%d.txt" % seed), "w") as out:
            out.write(case(seed, n))


if __name__ == "__main__":
    main()
