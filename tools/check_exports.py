#!/usr/bin/python3
"""What the product's binaries export, read from their export tables with objdump: none of them
exports the heap helpers' test hooks (tests reach those through common/SvHeap's SvHeapHooksOf).

    check_exports.py OBJDUMP BIN
"""
import os
import re
import subprocess
import sys

HOOKS = ("SvHeapFailAfter", "SvHeapAllocations", "SvHeapLiveBlocks")
RUNTIME = ("libstdc++-6.dll", "libgcc_s_seh-1.dll", "libwinpthread-1.dll")


def exports(objdump, path):
    text = subprocess.run([objdump, "-p", path], capture_output=True, text=True, check=True).stdout
    table = text.split("[Ordinal/Name Pointer] Table", 1)[1] if "[Ordinal/Name Pointer] Table" in text else ""
    return set(re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", table, re.M))


def main(objdump, bin_dir):
    listed = [l.strip() for l in open(os.path.join(bin_dir, "product.lst")) if l.strip()]
    binaries = [f for f in listed if f.lower().endswith((".dll", ".exe")) and f not in RUNTIME]
    errors = []
    for f in binaries:
        path = os.path.join(bin_dir, f)
        if not os.path.exists(path):
            errors.append("%s is not built" % f)
            continue
        for name in sorted(exports(objdump, path)):
            if any(h in name for h in HOOKS):
                errors.append("%s exports %s" % (f, name))
    for e in errors:
        print(e)
    print("exports: %s (%d binaries)" % ("wrong" if errors else "no test hook", len(binaries)))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
