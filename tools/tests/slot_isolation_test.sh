#!/usr/bin/env bash
# Two test programs at once in the two test slots that ctest hands this test (RESOURCE_GROUPS
# "2,slots:1"), each typing into its own window by real input and keeping its own registry
# value and its own copy of a system file (common/tests/support/SlotProbe_xtest.cpp): both pass
# only when neither meets the other.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
probe=$1
[ "${CTEST_RESOURCE_GROUP_COUNT:-0}" = 2 ] || { echo "FAIL: run by tools/test with two slots"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/slotprobe.XXXXXX")
trap 'rm -rf "$work"' EXIT
display_of() { sed -n 's/^export DISPLAY=//p' "$SV_SLOTS_DIR/$(printf '%s' "$1" | sed -n 's/^id:\([0-9]*\),.*/\1/p')/env"; }
a=$CTEST_RESOURCE_GROUP_0_SLOTS b=$CTEST_RESOURCE_GROUP_1_SLOTS
run() {  # NAME OTHER SLOT OTHER_SLOT
  env -u CTEST_RESOURCE_GROUP_1 -u CTEST_RESOURCE_GROUP_1_SLOTS CTEST_RESOURCE_GROUP_COUNT=1 \
    CTEST_RESOURCE_GROUP_0=slots CTEST_RESOURCE_GROUP_0_SLOTS="$3" SV_EXPECT_GTEST=1 \
    SV_SLOT_PROBE="$1" SV_SLOT_PROBE_OTHER="$2" SV_SLOT_PROBE_DIR="Z:$work" \
    SV_SLOT_PROBE_OTHER_DISPLAY="$(display_of "$4")" \
    "$here/winerun" "$probe" --gtest_color=no >"$work/$1.log" 2>&1
}
# Both programs copy over a program file of their system folders; the prepared prefix's stays.
template_file=$SV_SLOT_TEMPLATE/drive_c/windows/system32/wintab32.dll
template_sum=$(md5sum <"$template_file")
run A B "$a" "$b" & pa=$!
run B A "$b" "$a" & pb=$!
wait $pa; ra=$?
wait $pb; rb=$?
for n in A B; do echo "--- program $n"; cat "$work/$n.log"; done
grep -q '\[  PASSED  \] 1 test' "$work/A.log" && grep -q '\[  PASSED  \] 1 test' "$work/B.log" ||
  { echo "FAIL: a program did not run its test"; exit 1; }
[ $ra -eq 0 ] && [ $rb -eq 0 ] || { echo "FAIL: exit codes $ra and $rb"; exit 1; }
[ "$(md5sum <"$template_file")" = "$template_sum" ] ||
  { echo "FAIL: a copy in a slot's system folder changed the prepared prefix's $template_file"; exit 1; }
echo "both slots kept apart"
