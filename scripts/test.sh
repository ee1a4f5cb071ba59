#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds with warnings as
# errors, and runs every test: the Linux build's in build/, then the
# Windows build's (cross-built with mingw-w64, with Qt for Windows built
# once into a cache by qt-windows.sh) in build-windows/ under Wine, then a
# few seconds of each fuzz target. JUANZHI_BUILD_DIR and
# JUANZHI_WINDOWS_BUILD_DIR name other folders; JUANZHI_BUILD_JOBS bounds
# the build jobs; JUANZHI_FUZZ_SECONDS sets the fuzzing per target (0: none).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${JUANZHI_BUILD_DIR:-$root/build}
windows_dir=${JUANZHI_WINDOWS_BUILD_DIR:-$root/build-windows}

"$root/scripts/install-deps.sh"

# The code is formatted as .clang-format says, before anything is built.
mapfile -d '' sources < <(cd "$root" && find src tests bench fuzz packaging \
  \( -name '*.cpp' -o -name '*.h' \) -print0)
(cd "$root" && clang-format --dry-run -Werror "${sources[@]}")

JUANZHI_BUILD_DIR=$build_dir "$root/scripts/build.sh" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON

# Window tests need no display.
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"

# The whole program and its tests for Windows, with the Qt for Windows that
# qt-windows.sh builds once into its cache; ctest runs them through Wine, in
# a Wine prefix of its own inside the build folder.
qt_prefix=$("$root/scripts/qt-windows.sh" | tail -n1)
pcre2_prefix=$("$root/scripts/pcre2-windows.sh" | tail -n1)
JUANZHI_BUILD_DIR=$windows_dir "$root/scripts/build.sh" \
  -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DJUANZHI_PCRE2_ROOT="$pcre2_prefix" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
ctest --test-dir "$windows_dir" --output-on-failure --parallel "$(nproc)"

# A short run of each fuzz target, under the sanitizers, from its seeds.
fuzz_seconds=${JUANZHI_FUZZ_SECONDS:-5}
if ((fuzz_seconds > 0)); then
  FUZZ_JOBS=${JUANZHI_BUILD_JOBS:-$(nproc)} "$root/scripts/fuzz.sh" "$fuzz_seconds"
fi
