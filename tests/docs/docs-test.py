#!/usr/bin/env python3
"""Checks the README, CONTRIBUTING, CHANGELOG and docs/ as a reader meets them: no merge
conflict left in the text, and every relative link leads to a file of the repository (and, with
an anchor, to a heading of that file)."""
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
root = os.path.abspath(root)

pages = [os.path.join(root, name) for name in ("README.md", "CONTRIBUTING.md", "CHANGELOG.md")]
for folder, _, files in os.walk(os.path.join(root, "docs")):
    pages += [os.path.join(folder, f) for f in files if f.endswith(".md")]
for folder in ("examples", "bindings/js", "app/web"):
    for dirpath, dirs, files in os.walk(os.path.join(root, folder)):
        dirs[:] = [d for d in dirs if d != "node_modules"]
        pages += [os.path.join(dirpath, f) for f in files if f.endswith(".md")]

link = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
conflict = re.compile(r"^(<<<<<<< |=======$|>>>>>>> )")


def anchors(path):
    """GitHub's heading anchors: lower case, punctuation dropped, spaces to hyphens."""
    found = set()
    counts = {}
    in_code = False
    for line in open(path, encoding="utf-8"):
        if line.startswith("```"):
            in_code = not in_code
        if in_code or not line.startswith("#"):
            continue
        text = line.lstrip("#").strip().lower()
        text = re.sub(r"[`*_]", "", text)
        slug = re.sub(r"[^\w\- ]", "", text).replace(" ", "-")
        n = counts.get(slug, 0)
        counts[slug] = n + 1
        found.add(slug if n == 0 else "%s-%d" % (slug, n))
    return found


faults = []
for page in pages:
    if not os.path.isfile(page):
        continue
    shown = os.path.relpath(page, root)
    in_code = False
    for number, line in enumerate(open(page, encoding="utf-8"), 1):
        if conflict.match(line):
            faults.append("%s:%d: a merge conflict marker: %s" % (shown, number, line.strip()))
        if line.startswith("```"):
            in_code = not in_code
        if in_code:
            continue
        for target in link.findall(line):
            if re.match(r"^[a-z]+:", target):
                continue
            path, _, anchor = target.partition("#")
            where = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
            if not os.path.exists(where):
                faults.append("%s:%d: the link %s leads to no file" % (shown, number, target))
            elif anchor and where.endswith(".md") and anchor not in anchors(where):
                faults.append("%s:%d: the link %s names no heading of %s"
                              % (shown, number, target, os.path.relpath(where, root)))

for fault in faults:
    print(fault)
print("%d pages checked, %d faults" % (len(pages), len(faults)))
sys.exit(1 if faults else 0)
