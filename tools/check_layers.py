#!/usr/bin/env python3
"""The include graph follows the layers, and heap memory one road: common/ and runtime/ name nothing of drivers/, the
common library nothing of runtime/, and the runtime's core nothing of its windows (runtime/win/),
apart from the library's entry that wires both."""
import os, re, sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
inc = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
rules = [  # (folder, forbidden include prefix, files allowed to cross)
    ('common', 'drivers/', ()),
    ('common', 'runtime/', ()),
    ('runtime', 'drivers/', ()),
    ('runtime', 'runtime/win/', ('runtime/YRDLLMain.cpp',)),
]
bad = []
for folder, prefix, allowed in rules:
    base = os.path.join(root, folder)
    for d, dirs, files in os.walk(base):
        dirs[:] = [x for x in dirs if x != 'tests']
        rel_dir = os.path.relpath(d, root).replace(os.sep, '/')
        if folder == 'runtime' and prefix == 'runtime/win/' and rel_dir.startswith('runtime/win'):
            continue
        for f in files:
            if not f.endswith(('.h', '.cpp', '.c', '.rc')):
                continue
            rel = rel_dir + '/' + f
            if rel in allowed:
                continue
            text = open(os.path.join(d, f), encoding='utf-8', errors='replace').read()
            for m in inc.finditer(text):
                if m.group(1).startswith(prefix):
                    bad.append(f'{rel}: includes "{m.group(1)}"')
# Process-heap blocks are taken through common/SvHeap alone, so its fault injection reaches
# every failure path.
heap = re.compile(r'HeapAlloc\(\s*GetProcessHeap\(\)')
for folder in ('common', 'runtime', 'drivers', 'ordermanager', 'nesting', 'cutting', 'materialdb',
               'pieceeditor', 'digitizing', 'tablet', 'preview', 'bench'):
    for d, dirs, files in os.walk(os.path.join(root, folder)):
        for f in files:
            if not f.endswith(('.h', '.cpp', '.c')):
                continue
            rel = os.path.relpath(os.path.join(d, f), root).replace(os.sep, '/')
            if rel.startswith('common/SvHeap.'):
                continue
            text = open(os.path.join(d, f), encoding='utf-8', errors='replace').read()
            if heap.search(text):
                bad.append(f'{rel}: takes process-heap memory past common/SvHeap')
for b in bad:
    print(b)
print('layers: ' + ('%d crossing(s) against the layers' % len(bad) if bad else 'clean'))
sys.exit(1 if bad else 0)
