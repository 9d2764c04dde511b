#!/usr/bin/env python3
"""Imports run downwards.

Fails when a source file outside app/ includes a header of app/ (app/ sits on
top and only assembles; the tests of the program itself may look at it), or
when parts of folders include each other in a circle. A folder holding both
headless code (vemo_core) and windows (vemo_gui) is two parts, as its
CMakeLists.txt says, so a window of view/ may use the headless part of
contour/ while contour's windows use view's headless drawing.

Usage: check_includes.py SOURCE_DIR
"""
import collections
import os
import re
import sys

SKIP = {'tests', 'bench', 'fuzz', 'build', 'docs', '.git', '.ci', 'packaging'}

def parts_of(src):
    """Maps every file a CMakeLists.txt names to 'folder.target'."""
    part = {}
    for d in sorted(os.listdir(src)):
        lists = os.path.join(src, d, 'CMakeLists.txt')
        if d in SKIP or not os.path.isfile(lists):
            continue
        text = open(lists, encoding='utf-8').read()
        for m in re.finditer(r'target_sources\((\w+)([^)]*)\)', text, re.S):
            target = m.group(1).replace('vemo_', '')
            for f in re.findall(r'[\w${}/.-]+\.(?:h|cpp)\b', m.group(2)):
                f = f.replace('${CMAKE_SOURCE_DIR}/', '').replace('${CMAKE_CURRENT_SOURCE_DIR}/', '')
                if '/' not in f:
                    f = d + '/' + f
                part[f] = f.split('/')[0] + '.' + target
    return part


def sources(src):
    for root, dirs, files in os.walk(src):
        rel = os.path.relpath(root, src).replace(os.sep, '/')
        if rel == '.':
            dirs[:] = [x for x in dirs if x not in SKIP and not x.startswith('build')]
            continue
        for f in files:
            if f.endswith(('.h', '.cpp')):
                yield rel + '/' + f


def circles(graph):
    """Strongly connected parts with more than one member (Tarjan)."""
    index, low, stack, on, found = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = set()
            while True:
                w = stack.pop()
                on.discard(w)
                comp.add(w)
                if w == v:
                    break
            if len(comp) > 1:
                found.append(comp)

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else '.'
    part = parts_of(src)
    graph = collections.defaultdict(set)
    why = collections.defaultdict(list)
    faults = []
    for f in sources(src):
        folder = f.split('/')[0]
        mine = part.get(f, folder)
        text = open(os.path.join(src, f), encoding='utf-8', errors='replace').read()
        for inc in re.findall(r'^\s*#\s*include\s+"([^"]+)"', text, re.M):
            if inc.startswith('app/') and folder != 'app':
                faults.append(f'{f} includes {inc}: app/ only assembles; move what it needs below the windows')
            if '/' not in inc:
                continue
            theirs = part.get(inc, inc.split('/')[0])
            if theirs != mine:
                graph[mine].add(theirs)
                graph.setdefault(theirs, set())
                why[(mine, theirs)].append(f'{f} -> {inc}')
    for comp in circles(graph):
        lines = [f'folders include each other in a circle: {", ".join(sorted(comp))}']
        for a in sorted(comp):
            for b in sorted(comp):
                lines += [f'    {x}' for x in why.get((a, b), [])]
        faults.append('\n'.join(lines))
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
