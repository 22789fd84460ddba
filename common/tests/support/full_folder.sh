#!/bin/sh
# A small file system for tests of writers on a full disk: "mount DIR KB" lays a tmpfs of KB
# kilobytes on DIR (a stale one of an earlier run first goes), "umount DIR" takes it off. Mounting
# needs root; without it DIR stays an ordinary folder and the tests that need a small one say
# so and pass over their cases. Always exits 0.
set -u
what=$1
dir=$2
case $what in
mount)
  mkdir -p "$dir"
  mountpoint -q "$dir" && umount "$dir" 2>/dev/null
  if mount -t tmpfs -o "size=${3:-64}k,mode=0777" sv_full_folder "$dir" 2>/dev/null; then
    echo "full_folder: a tmpfs of ${3:-64} KB on $dir"
  else
    echo "full_folder: no tmpfs could be mounted on $dir (not root?)"
  fi
  ;;
umount)
  mountpoint -q "$dir" && umount "$dir" 2>/dev/null
  rmdir "$dir" 2>/dev/null
  ;;
esac
exit 0
