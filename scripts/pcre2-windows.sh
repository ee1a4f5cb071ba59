#!/usr/bin/env bash
# Builds PCRE2's 8-bit library for Windows once, as a static library, from
# Debian's own source of the host's libpcre2-dev, with Debian's mingw-w64,
# into a cache outside the repository; later runs find it there. Prints the
# cache's prefix on its last line.
#
#   JUANZHI_QT_CACHE   the cache's parent folder (default ~/.cache/juanzhi),
#                      shared with qt-windows.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

version=$(dpkg-query -W -f='${Version}' libpcre2-dev)
upstream=${version%-*}
source_package=$(dpkg-query -W -f='${source:Package}' libpcre2-dev)
gcc_version=$(x86_64-w64-mingw32-gcc-posix -dumpversion)

options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF
  -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=OFF -DPCRE2_BUILD_PCRE2_32=OFF
  -DPCRE2_SUPPORT_JIT=ON -DPCRE2_SUPPORT_UNICODE=ON
  -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF
  -DPCRE2_SUPPORT_LIBZ=OFF -DPCRE2_SUPPORT_LIBBZ2=OFF -DPCRE2_SUPPORT_LIBEDIT=OFF
  -DPCRE2_SUPPORT_LIBREADLINE=OFF
)
toolchain_text=$(cat "$root/cmake/mingw-w64-x86_64.cmake")
key=$(printf '%s\n' "${options[@]}" "$toolchain_text" | sha256sum | cut -c1-12)
cache_root=${JUANZHI_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/juanzhi}
cache=$cache_root/pcre2-$upstream-mingw-w64-gcc$gcc_version-$key
prefix=$cache/prefix

# Two first runs at once (two checkouts, a test run beside a build)
# would build into the same folder: the second waits for the first and
# then finds its build.
mkdir -p "$cache_root"
exec {cache_lock}>"$cache.lock"
if ! flock -n "$cache_lock"; then
  echo "Another run is building PCRE2 for Windows into $cache: waiting for it." >&2
  flock "$cache_lock"
fi

if [[ -f $cache/complete ]]; then
  echo "$prefix"
  exit 0
fi

echo "PCRE2 $upstream for Windows is not in $cache yet: building it once." >&2
rm -rf "$cache"
work=$cache/work
mkdir -p "$work"
(
  cd "$work"
  "$root/scripts/debian-sources.sh" "$source_package"
  # Unpacked with Debian's patches applied: the host's own revision, or,
  # when the archive cannot give it, another of the same upstream version.
  fetched=
  for candidate in "$version" $(apt-cache showsrc "$source_package" |
    sed -n "s/^Version: \($upstream-.*\)/\1/p"); do
    if apt-get source -qq "$source_package=$candidate" >/dev/null 2>&1; then
      fetched=$candidate
      break
    fi
    rm -rf ./*
  done
  [[ -n $fetched ]] || { echo "cannot fetch Debian's source of $source_package $upstream" >&2; exit 1; }
)
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "$source_package-*" | head -n1)

cmake -S "$source_dir" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  "${options[@]}" >"$cache/configure.log" 2>&1 ||
  { tail -n 40 "$cache/configure.log" >&2; exit 1; }
cmake --build "$work/build" >"$cache/build.log" 2>&1 ||
  { grep -m 20 -B 2 -A 10 'FAILED\|error:' "$cache/build.log" >&2 || tail -n 40 "$cache/build.log" >&2; exit 1; }
cmake --install "$work/build" >"$cache/install.log" 2>&1 ||
  { tail -n 40 "$cache/install.log" >&2; exit 1; }

rm -rf "$work"
touch "$cache/complete"
echo "$prefix"
