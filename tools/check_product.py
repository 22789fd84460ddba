#!/usr/bin/python3
"""The installation of the build's bin folder (tools/install-program, as tools/run uses it):
the program folder receives the program and its libraries, nothing that a test built (the test
doubles and test language libraries beside them in bin), and an earlier double is taken out.

    check_product.py BIN
"""
import os
import shutil
import subprocess
import sys
import tempfile

PRODUCT = ["SarvelMan.exe", "SVNest.dll", "SVCa.dll", "SVDigit.dll", "Drivers.dll", "Hidebook.dll",
           "YRPE.dll", "Digitise.dll", "YRDLL.dll", "Preview.dll", "Nestomat.dll"]
DOUBLES = ["Wintab32Double.dll", "CrossProbe.dll", "TSTDEU0407.DLL"]


def main(bin_dir):
    tool = os.path.join(os.path.dirname(os.path.abspath(__file__)), "install-program")
    errors = []
    listed = [l.strip() for l in open(os.path.join(bin_dir, "product.lst")) if l.strip()]
    for f in PRODUCT:
        if f not in listed:
            errors.append("%s is not in product.lst" % f)
    for f in DOUBLES:
        if not os.path.exists(os.path.join(bin_dir, f)):
            errors.append("the test double %s is not built: the check would prove nothing" % f)
    dest = tempfile.mkdtemp(prefix="sv-program-")
    try:
        # A program folder that an earlier run filled with everything of bin.
        stale = os.path.join(dest, "CrossProbe.dll")
        open(stale, "wb").close()
        open(os.path.join(dest, "Sarvel.PSW"), "wb").close()
        r = subprocess.run([tool, bin_dir, dest], capture_output=True, text=True)
        if r.returncode != 0:
            errors.append("install-program exit %d: %s" % (r.returncode, r.stderr))
        there = sorted(os.listdir(dest))
        for f in PRODUCT + ["YRDDEU0407.DLL", "libstdc++-6.dll"]:
            if f not in there:
                errors.append("%s was not installed" % f)
        for f in there:
            if f != "Sarvel.PSW" and f not in listed:
                errors.append("%s is in the program folder but not part of the product" % f)
        if "Sarvel.PSW" not in there:
            errors.append("the program folder's own files were touched")
        if not errors:
            print("check_product: %d files installed, no test double" % (len(there) - 1))
    finally:
        shutil.rmtree(dest, ignore_errors=True)
    if errors:
        print("\n".join(errors))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
