#!/usr/bin/env python3
"""The names SVDigit.dll exports, read from its export table with objdump: the station's entries and
the members of shared classes under their own names; not the station's internal forms of them."""
import re
import subprocess
import sys

objdump, dll = sys.argv[1], sys.argv[2]
text = subprocess.run([objdump, '-p', dll], capture_output=True, text=True, check=True).stdout
table = text.split('[Ordinal/Name Pointer] Table', 1)[1] if '[Ordinal/Name Pointer] Table' in text else ''
names = set(re.findall(r'^\s*\[\s*\d+\]\s+(\S+)', table, re.M))

WANTED = {
    'HandDgt': 'the station',
    'Properties': 'the options sheet without the station',
    'GetMaterialTable': "the cutter's material names",
    'LoadDGT': 'the restore of an earlier result',
    '_ZN12HN_CLS_IOKUSaSERK5IOKUS': 'HN_CLS_IOKUS::operator=(IOKUS const&)',
    '_ZN12HN_CLS_IOKUSaSERK9CLS_IOKUS': 'HN_CLS_IOKUS::operator=(CLS_IOKUS const&)',
    '_ZNK12HN_CLS_IOKUS6IsFreeEv': 'HN_CLS_IOKUS::IsFree() const',
    '_ZN12CLS_FileNameC1ERKS_': 'CLS_FileName::CLS_FileName(CLS_FileName const&)',
    '_ZN12CLS_FileNameC1EPKc': 'CLS_FileName::CLS_FileName(char const*)',
    '_ZN12CLS_FileNameC1Ev': 'CLS_FileName::CLS_FileName()',
}
failed = False
for name, what in WANTED.items():
    if name not in names:
        print(f'missing export {name} ({what})')
        failed = True
for name in sorted(names):
    if 'AssignRecord' in name or 'IsRecordFree' in name or name.startswith('DGT_'):
        print(f'internal name exported: {name}')
        failed = True
print('exports: ' + ('wrong' if failed else 'as they should be (%d names)' % len(names)))
sys.exit(1 if failed else 0)
