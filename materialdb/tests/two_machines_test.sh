#!/usr/bin/env bash
# Two stations on two machines sharing the table's folder, each machine a Wine server of its own
# (a prefix of its own): while one holds the table, a pack or a re-creation from the other is
# refused and the file stays as it was; once it has let go, the pack runs.
# $1: DbStress.exe.
set -u
stress=$1
SV_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
export SV_ROOT SV_BUILD=${SV_BUILD:-$(cd "$(dirname "$stress")/.." && pwd)}
# The machines' programs run outside ctest's test slots, each in its own prefix.
unset SV_SLOTS_DIR CTEST_RESOURCE_GROUP_0 CTEST_RESOURCE_GROUP_0_SLOTS SV_WINEPREFIX
. "$SV_ROOT/tools/wine-env"
export SV_SLOT_TEMPLATE=${SV_SLOT_TEMPLATE:-$WINEPREFIX}
[ -f "$SV_SLOT_TEMPLATE/.sv-ready" ] || WINEPREFIX=$SV_SLOT_TEMPLATE sv_wine_prefix
work=$(mktemp -d "${TMPDIR:-/tmp}/two-machines.XXXXXX")
holder=
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
  for m in 1 2; do WINEPREFIX=$work/m$m/prefix "$WINESERVER" -k >/dev/null 2>&1; done
  rm -rf "$work"
}
trap cleanup EXIT
export SV_SLOT_PTY_MARK=${SV_SLOT_PTY_MARK:-@@no-pty@@} SV_PTY_HOST_DIR=$work/pty SV_SLOT_SCREENSHOTS=$work/shots
for m in 1 2; do
  mkdir -p "$work/m$m"
  WINEPREFIX=$work/m$m/prefix sv_slot_renew "$work/m$m" || { echo "FAIL: machine $m's prefix"; exit 1; }
done
on() {  # on MACHINE DbStress-arguments...
  local m=$1; shift
  SV_WINEPREFIX=$work/m$m/prefix "$SV_ROOT/tools/winerun" "$stress" "$@"
}
table='Z:'$(printf '%s' "$work/T.DBF" | tr / '\\')
stop='Z:'$(printf '%s' "$work/stop" | tr / '\\')
fail=0
on 1 create "$table" && on 1 append "$table" 1 5 && on 1 delete "$table" 2 ||
  { echo "FAIL: the table could not be made"; exit 1; }
on 2 hold "$table" "$stop" &
holder=$!
for _ in $(seq 3000); do [ -f "$work/stop.ready" ] && break; kill -0 "$holder" 2>/dev/null || break; sleep 0.01; done
[ -f "$work/stop.ready" ] || { echo "FAIL: machine 2 never held the table"; exit 1; }
before=$(md5sum <"$work/T.DBF")
on 1 pack "$table"; rc=$?
[ "$rc" -eq 3 ] || { echo "FAIL: the pack from machine 1 while machine 2 holds the table gave $rc, not 3 (in use)"; fail=1; }
on 1 create "$table"; rc=$?
[ "$rc" -eq 3 ] || { echo "FAIL: the table created anew from machine 1 while machine 2 holds it gave $rc, not 3 (in use)"; fail=1; }
[ "$before" = "$(md5sum <"$work/T.DBF")" ] || { echo "FAIL: the held table changed"; fail=1; }
touch "$work/stop"
wait "$holder"; holder=
on 1 pack "$table"; rc=$?
[ "$rc" -eq 0 ] || { echo "FAIL: the pack once machine 2 let go gave $rc"; fail=1; }
[ "$fail" -eq 0 ] && echo "two machines: pack and re-creation refused while held, pack done after"
exit $fail
