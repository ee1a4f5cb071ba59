#!/usr/bin/env bash
# Builds juanzhi-cli and the window benchmark in build-bench/, then times
# them against the standard tools. Not part of the tests: it takes minutes
# and its figures depend on the machine.
#   bash bench/run.sh [ARGS]          the jobs on one book or a few hundred (bench.py)
#   bash bench/run.sh batches [ARGS]  whole collections of thousands (batches.py)
#   bash bench/run.sh growth [ARGS]   how time grows with the work, and its plot (growth.py)
#   bash bench/run.sh detect [ARGS]   finding encodings, and detect against cat (detect.py)
#   bash bench/run.sh headings [ARGS] the heading rules on real headings, and on 200 MB
#                                     (heading_rules, split_rules.py)
# ARGS go to the script: --rounds N, --only JOB[,JOB], --work DIR, ...
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${JUANZHI_BENCH_BUILD_DIR:-$root/build-bench}

"$root/scripts/install-deps.sh"
"$root/scripts/install-deps.sh" python3 coreutils sed time

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DJUANZHI_BUILD_TESTS=OFF -DJUANZHI_BUILD_BENCHMARKS=ON
cmake --build "$build_dir" --parallel

cli=$build_dir/src/cli/juanzhi-cli
# Debian's own Python, which has the Debian packages installed above.
python=/usr/bin/python3
case ${1:-} in
  batches)
    shift
    "$python" "$root/bench/batches.py" --cli "$cli" "$@"
    ;;
  headings)
    shift
    "$build_dir/bench/heading_rules" "$root/bench/headings.txt"
    "$python" "$root/bench/split_rules.py" --cli "$cli" "$@"
    ;;
  detect)
    shift
    "$python" "$root/bench/detect.py" --cli "$cli" "$@"
    ;;
  growth)
    shift
    "$root/scripts/install-deps.sh" python3-matplotlib
    "$python" "$root/bench/growth.py" --cli "$cli" "$@"
    ;;
  *)
    "$python" "$root/bench/bench.py" --cli "$cli" --window-bench "$build_dir/bench/window_bench" "$@"
    ;;
esac
