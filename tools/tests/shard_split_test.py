#!/usr/bin/env python3
"""The shards of a test program (common/tests/support/TestProgram.cpp) on the shard probe
(common/tests/support/ShardProbe*): every test runs in exactly one shard, the tests of a file stay
together unless a part names them, each part of SV_SHARD_ALONE takes the shard it was given, and a
part that names nothing fails the program in words. Run by tools/test in a slot of its own."""
import os
import subprocess
import sys

here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))  # tools/
probe = sys.argv[1]
failures = []
slot = os.environ.get("CTEST_RESOURCE_GROUP_0_SLOTS", "").split(",")[0].replace("id:", "")
slot_ready = False
if not slot or "SV_SLOTS_DIR" not in os.environ:
    sys.exit("FAIL: run by tools/test in a test slot")


def listed(total=None, index=None, alone=None):
    """The tests the probe would run (Suite.Name), its exit code and its output."""
    env = dict(os.environ)
    env.pop("SV_EXPECT_GTEST", None)
    for k in ("GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "SV_SHARD_ALONE", "GTEST_FILTER"):
        env.pop(k, None)
    if total is not None:
        env.update(GTEST_TOTAL_SHARDS=str(total), GTEST_SHARD_INDEX=str(index))
    if alone is not None:
        env["SV_SHARD_ALONE"] = alone
    # The slot is laid anew and its server started by the first run only (tools/winerun): the
    # probe writes nothing, and each list is a start of the program on that server.
    global slot_ready
    if slot_ready:
        env["WINEDEBUG"] = "-all"
        command = ["/bin/bash", "-c", '. "$SV_SLOTS_DIR/$1/env" && . "$2/wine-env" && sv_wine_server && '
                   'sv_wine "$3" --gtest_list_tests', "list", slot, here, probe]
    else:
        command = [os.path.join(here, "winerun"), probe, "--gtest_list_tests"]
    r = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                       errors="replace")
    slot_ready = True
    tests, suite = [], None
    for line in r.stdout.splitlines():
        if line.startswith("[") or not line.strip():
            continue
        if not line.startswith(" ") and line.rstrip().endswith("."):
            suite = line.strip()
        elif line.startswith("  ") and suite:
            tests.append(suite + line.split("#")[0].strip())
    return tests, r.returncode, r.stdout


everything, rc, out = listed()
if rc != 0 or len(everything) != 12:
    print(out)
    sys.exit(f"FAIL: the probe lists {len(everything)} tests (exit {rc}), 12 expected")
# The file of each probe test: the suite names the file, ProbeInc is the header A includes.
def file_of(t):
    return t.split(".")[0]


cases = [
    # (shards, SV_SHARD_ALONE, {shard index: the tests it must hold exactly} )
    (4, "ShardProbeB_xtest.cpp,ShardProbeC_xtest.cpp+ShardProbeD_xtest.cpp,ProbeA.Long+ProbeInc.Two",
     {0: {"ProbeB.One", "ProbeB.Two", "ProbeB.Three"},
      1: {"ProbeC.One", "ProbeC.Two", "ProbeD.One"},
      2: {"ProbeA.Long", "ProbeInc.Two"},
      3: {"ProbeA.One", "ProbeA.Two", "ProbeA.Three", "ProbeInc.One"}}),
    # A test named in a part goes there also when its file is another part's.
    (3, "ShardProbeA_xtest.cpp,ProbeA.Long",
     {0: {"ProbeA.One", "ProbeA.Two", "ProbeA.Three"}, 1: {"ProbeA.Long"}}),
    # More parts than shards less one: the parts beyond go with the rest.
    (2, "ShardProbeC_xtest.cpp,ShardProbeB_xtest.cpp",
     {0: {"ProbeC.One", "ProbeC.Two"}}),
    # No parts, and more shards than files: the shards beyond run nothing.
    (6, None, {}),
]
for total, alone, want in cases:
    what = f"{total} shards, SV_SHARD_ALONE={alone}"
    seen = {}
    for i in range(total):
        tests, rc, out = listed(total, i, alone)
        if rc != 0:
            failures.append(f"{what}: shard {i + 1} exit {rc}\n{out}")
            break
        for t in tests:
            seen.setdefault(t, []).append(i)
        if i in want and set(tests) != want[i]:
            failures.append(f"{what}: shard {i + 1} holds {sorted(tests)}, not {sorted(want[i])}")
    if failures:
        continue
    for t in everything:
        if len(seen.get(t, [])) != 1:
            failures.append(f"{what}: {t} runs in shards {[s + 1 for s in seen.get(t, [])]}")
    named = {t for tests in want.values() for t in tests}
    for t in everything:
        if t in named or t not in seen:
            continue
        others = {seen[u][0] for u in everything if u in seen and u not in named and file_of(u) == file_of(t)}
        if len(others) != 1:
            failures.append(f"{what}: the tests of {file_of(t)} are split over shards {sorted(s + 1 for s in others)}")

for alone in ("ShardProbeB_xtest.cpp+ProbeA.Gone",):
    tests, rc, out = listed(2, 1, alone)
    bad = alone.split("+")[-1]
    if rc == 0 or f'names "{bad}"' not in out:
        failures.append(f"SV_SHARD_ALONE={alone}: exit {rc}, the program did not refuse the name:\n{out}")

for f in failures:
    print("FAIL:", f)
if failures:
    sys.exit(1)
print(f"{len(cases)} shard layouts and a wrong name checked")
