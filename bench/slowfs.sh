#!/usr/bin/env bash
# A folder listed as on a slow file system (a network or FUSE mount): every
# stat, open and directory read of the process, on every thread, waits DELAY
# milliseconds (strace's delay injection; default 20). What counts is
# orvella-bench folder's "longest UI gap": the longest time the window's
# thread stayed away from its event loop while the folder listed.
#
#   bench/slowfs.sh BUILD-DIR FOLDER [DELAY-MS [threads]]
#
# threads as for orvella-bench folder (-1: no read-ahead, the window's thread
# opens every file itself). The Exiv2 comparison loops are left out.
set -euo pipefail
if [ $# -lt 2 ]; then
    echo "usage: $0 BUILD-DIR FOLDER [DELAY-MS [threads]]" >&2
    exit 2
fi
build=$1
folder=$2
delay_us=$((${3:-20} * 1000))
threads=${4:-0}
calls=stat,lstat,statx,newfstatat,openat,getdents64
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
exec strace -f --seccomp-bpf -o /dev/null -e trace=$calls -e inject=$calls:delay_enter=$delay_us \
    "$build/orvella-bench" folder "$folder" "$threads" frame
