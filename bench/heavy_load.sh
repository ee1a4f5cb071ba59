#!/usr/bin/env bash
# Runs a command on a heavily loaded machine, as a busy desktop can be:
# compilers on every core three times over, and two file systems on loop
# devices being filled and synced over and over, so that the disk's queue
# is never empty. On 2 cores the load average climbs to 10 to 15. The load
# starts a minute before the command (JUANZHI_LOAD_WARMUP seconds) and ends
# with it. Needs root (for the loop mounts) and about 2 GB free in
# /var/tmp.
#   bash bench/heavy_load.sh COMMAND [ARGS...]
# e.g. bash bench/heavy_load.sh bash bench/run.sh batches --only "replace a line"
# Killed with SIGKILL, it leaves its load running: kill the process groups
# of the loops (pkill -f juanzhi-load), unmount /var/tmp/juanzhi-load-*/mnt*
# and remove that folder.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "$0: the loop mounts need root" >&2; exit 2; }

work=$(mktemp -d /var/tmp/juanzhi-load-XXXXXX)
groups=()
stop_load() {
  # Each loop runs in a process group of its own: the loop and whatever
  # it runs (a compiler's own children too) end together.
  for group in "${groups[@]}"; do kill -- "-$group" 2>/dev/null || true; done
  wait 2>/dev/null || true
  # A killed dd's writing may keep its file system busy for a moment.
  for mount in "$work"/mnt*; do
    for _ in $(seq 120); do
      mountpoint -q "$mount" || break
      umount "$mount" 2>/dev/null || sleep 1
    done
  done
  for mount in "$work"/mnt*; do
    if mountpoint -q "$mount"; then
      echo "$0: could not unmount $mount; $work is left as it is" >&2
      return
    fi
  done
  rm -rf --one-file-system "$work"
}
trap stop_load EXIT

# A failing compiler or dd must not end its loop: the load stays.
cores=$(nproc)
for _ in $(seq $((3 * cores))); do
  setsid bash -c 'while :; do g++ -std=c++20 -O2 -I"$1/src" -c "$1/src/books/chapters.cpp" \
                    -o /dev/null || true; done' juanzhi-load "$root" &
  groups+=($!)
done
for n in 1 2; do
  truncate -s 1G "$work/disk$n.img"
  mkfs.ext4 -q -F "$work/disk$n.img"
  mkdir "$work/mnt$n"
  mount -o loop "$work/disk$n.img" "$work/mnt$n"
  setsid bash -c 'while :; do dd if=/dev/zero of="$1/fill" bs=1M count=600 conv=fsync \
                    status=none || true; rm -f "$1/fill"; done' juanzhi-load "$work/mnt$n" &
  groups+=($!)
done

sleep "${JUANZHI_LOAD_WARMUP:-60}"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
"$@"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
