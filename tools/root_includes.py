#!/usr/bin/env python3
"""Writes every include of a header of the tree as its path from the source root, the way the
layer check wants them: a quoted name found beside the including file ("HN_NestKus.h",
"../model/M.h") and a name that only an include folder of one target finds ("OM_App.h" where
the order manager's folder was on the path) become "nesting/station/model/HN_NestKus.h". Names
the tree does not hold (the system's, the libraries') and the resource scripts (.rc, .rci: the
resource compiler looks beside the script) are left as they are; a name that several headers of
the tree end in is named and left. Safe to run again: a tree whose includes go by root path
stays as it is.

    tools/root_includes.py [root]     (prints each file it changed, and the names it left)"""
import os
import re
import sys

SOURCES = ('.h', '.hpp', '.cpp', '.c')
INCLUDE = re.compile(r'^([ \t]*#[ \t]*include[ \t]*)"([^"]+)"', re.M)


def tree_files(root):
    out = []
    for d, dirs, files in os.walk(root):
        # Neither the history nor a build tree (one holds a CMakeCache.txt) is source.
        dirs[:] = sorted(x for x in dirs if not x.startswith('.')
                         and not os.path.exists(os.path.join(d, x, 'CMakeCache.txt')))
        for f in files:
            out.append(os.path.relpath(os.path.join(d, f), root).replace(os.sep, '/'))
    return out


def main(root):
    files = tree_files(root)
    present = set(files)
    by_tail = {}
    for f in files:
        parts = f.split('/')
        for k in range(1, len(parts)):
            by_tail.setdefault('/'.join(parts[k:]), []).append(f)
    changed, left = [], []
    for rel in files:
        if not rel.endswith(SOURCES):
            continue
        here = os.path.dirname(rel)
        path = os.path.join(root, rel)
        text = open(path, encoding='utf-8', errors='surrogateescape', newline='').read()

        def rewrite(m):
            name = m.group(2)
            beside = os.path.normpath(os.path.join(here, name)).replace(os.sep, '/')
            if beside in present and not beside.startswith('../'):
                target = beside
            elif os.path.normpath(name).replace(os.sep, '/') in present:
                target = os.path.normpath(name).replace(os.sep, '/')
            else:
                found = by_tail.get(os.path.normpath(name).replace(os.sep, '/'), [])
                if len(found) != 1:
                    if found:
                        left.append(f'{rel}: "{name}" is the name of {", ".join(found)}')
                    return m.group(0)
                target = found[0]
            return f'{m.group(1)}"{target}"'

        new = INCLUDE.sub(rewrite, text)
        if new != text:
            with open(path, 'w', encoding='utf-8', errors='surrogateescape', newline='') as f:
                f.write(new)
            changed.append(rel)
    for c in changed:
        print('rewrote', c)
    for x in left:
        print('left', x)
    print(f'root includes: {len(changed)} file(s) rewritten, {len(left)} name(s) left')


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
