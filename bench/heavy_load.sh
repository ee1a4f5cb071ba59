#!/usr/bin/env bash
# Runs a command on a heavily loaded machine, as a busy desktop can be:
# compilers on every core three times over, and two file systems on loop
# devices being filled and synced over and over, so that the disk's queue
# is never empty. On 2 cores the load average climbs to about 10. The load
# starts a minute before the command and ends with it. Needs root (for the
# loop mounts) and about 2 GB free in /var/tmp.
#   bash bench/heavy_load.sh COMMAND [ARGS...]
# e.g. bash bench/heavy_load.sh bash bench/run.sh batches --only "replace a line"
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "$0: the loop mounts need root" >&2; exit 2; }

work=$(mktemp -d /var/tmp/juanzhi-load-XXXXXX)
pids=()
stop_load() {
  # The loops first, so that they start nothing more; then what they ran.
  local running=()
  for pid in "${pids[@]}"; do
    running+=($(pgrep -P "$pid" || true))
    kill "$pid" 2>/dev/null || true
  done
  kill "${running[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
  # A killed dd may still be writing out what it wrote.
  for mount in "$work"/mnt*; do
    for _ in $(seq 60); do
      umount "$mount" 2>/dev/null && break
      sleep 1
    done
  done
  if mount | grep -q "$work"; then
    echo "$0: could not unmount the loop file systems in $work" >&2
    return
  fi
  rm -rf "$work"
}
trap stop_load EXIT

cores=$(nproc)
for _ in $(seq $((3 * cores))); do
  (while :; do
     g++ -std=c++20 -O2 -I"$root/src" -c "$root/src/books/chapters.cpp" -o /dev/null
   done) &
  pids+=($!)
done
for n in 1 2; do
  truncate -s 1G "$work/disk$n.img"
  mkfs.ext4 -q -F "$work/disk$n.img"
  mkdir "$work/mnt$n"
  mount -o loop "$work/disk$n.img" "$work/mnt$n"
  (while :; do
     dd if=/dev/zero of="$work/mnt$n/fill" bs=1M count=600 conv=fsync status=none
     rm -f "$work/mnt$n/fill"
   done) &
  pids+=($!)
done

sleep "${JUANZHI_LOAD_WARMUP:-60}"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
"$@"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
