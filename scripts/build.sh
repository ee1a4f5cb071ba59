#!/usr/bin/env bash
# Configures and builds out of tree, in build/ unless JUANZHI_BUILD_DIR says
# otherwise, with as many jobs as JUANZHI_BUILD_JOBS says (the build tool's
# own choice when unset).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${JUANZHI_BUILD_DIR:-$root/build}

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
jobs=(--parallel)
[[ -n ${JUANZHI_BUILD_JOBS:-} ]] && jobs+=("$JUANZHI_BUILD_JOBS")
cmake --build "$build_dir" "${jobs[@]}"
