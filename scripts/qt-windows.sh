#!/usr/bin/env bash
# Builds Qt for Windows once, from Debian's own source of the host's Qt
# version, with Debian's mingw-w64, into a cache outside the repository;
# later runs find it there. Prints the cache's prefix on its last line.
#
#   JUANZHI_QT_CACHE   the cache's parent folder (default ~/.cache/juanzhi)
#   JUANZHI_BUILD_JOBS bounds the build jobs
#
# The cache is keyed by the host Qt version (its moc, rcc and uic serve
# the cross build), the mingw-w64 compiler's version and a hash of the
# options below, so a change to any of them builds anew.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
upstream=${qt_version%%+*}
gcc_version=$(x86_64-w64-mingw32-g++-posix -dumpversion)

# Only what the window needs: Core, Gui, Widgets and Test, the windows and
# offscreen platforms, the windowsvista style, PNG and ICO images; Qt's
# own copies of its third-party libraries, so nothing else must be built.
options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF
  -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_png=OFF -DFEATURE_system_doubleconversion=OFF
  # Debian dropped the wintab sources, and mingw-w64 has no wintab.h.
  -DFEATURE_tabletevent=OFF
  # A Debian patch turns it on for cross builds; a Windows program needs none.
  -DFEATURE_androiddeployqt=OFF
  # DirectWrite's font database needs direct2d, but not its 1.1 interfaces,
  # which mingw-w64 lacks.
  -DFEATURE_direct2d=ON -DFEATURE_direct2d1_1=OFF
)
toolchain_text=$(cat "$root/cmake/mingw-w64-x86_64-qt.cmake")
key=$(printf '%s\n' "${options[@]}" "$toolchain_text" | sha256sum | cut -c1-12)
cache_root=${JUANZHI_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/juanzhi}
cache=$cache_root/qt-$upstream-mingw-w64-gcc$gcc_version-$key
prefix=$cache/prefix

# Two first runs at once (two checkouts, a test run beside a build)
# would build into the same folder: the second waits for the first and
# then finds its build.
mkdir -p "$cache_root"
exec {cache_lock}>"$cache.lock"
if ! flock -n "$cache_lock"; then
  echo "Another run is building Qt for Windows into $cache: waiting for it." >&2
  flock "$cache_lock"
fi

if [[ -f $cache/complete ]]; then
  echo "$prefix"
  exit 0
fi

echo "Qt $upstream for Windows is not in $cache yet: building it once" \
  "(about 20 minutes on two idle cores)." >&2
rm -rf "$cache"
mkdir -p "$cache"
# The installed tree records its toolchain file's path, so the file lives
# inside the cache, which can then be copied whole.
cp "$root/cmake/mingw-w64-x86_64-qt.cmake" "$cache/toolchain.cmake"

work=$cache/work
mkdir -p "$work"
(
  cd "$work"
  "$root/scripts/debian-sources.sh" "qt6-base=$qt_version"
  # Unpacked with Debian's patches applied.
  apt-get source -qq "qt6-base=$qt_version" >&2
)
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)

cmake -S "$source_dir" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$cache/toolchain.cmake" \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  "${options[@]}" >"$cache/configure.log" 2>&1 ||
  { tail -n 40 "$cache/configure.log" >&2; exit 1; }

jobs=(--parallel)
[[ -n ${JUANZHI_BUILD_JOBS:-} ]] && jobs+=("$JUANZHI_BUILD_JOBS")
# One progress line rather than a thousand; into a log, a line a tenth.
cmake --build "$work/build" "${jobs[@]}" 2>&1 | tee "$cache/build.log" |
  while IFS= read -r line; do
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
      step=${BASH_REMATCH[1]} steps=${BASH_REMATCH[2]}
      if [[ -t 2 ]]; then
        printf '\rQt for Windows: %s / %s' "$step" "$steps" >&2
      elif ((step * 10 / steps != (step - 1) * 10 / steps)); then
        printf 'Qt for Windows: %s / %s\n' "$step" "$steps" >&2
      fi
    fi
  done
status=${PIPESTATUS[0]}
echo >&2
if ((status != 0)); then
  grep -m 20 -B 2 -A 10 'FAILED\|error:' "$cache/build.log" >&2 || tail -n 40 "$cache/build.log" >&2
  exit 1
fi
cmake --install "$work/build" >"$cache/install.log" 2>&1 ||
  { tail -n 40 "$cache/install.log" >&2; exit 1; }

rm -rf "$work"
touch "$cache/complete"
echo "$prefix"
