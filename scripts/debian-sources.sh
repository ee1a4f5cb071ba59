#!/usr/bin/env bash
# Makes sure apt-get can fetch Debian's source of the package given
# (NAME=VERSION): adds the source lists of the machine's own suites when it
# has none.
set -euo pipefail
if ! apt-get source --download-only --print-uris "$1" >/dev/null 2>&1; then
  as_root=()
  [[ $(id -u) -ne 0 ]] && as_root=(sudo)
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  "${as_root[@]}" tee /etc/apt/sources.list.d/juanzhi-debian-src.sources >/dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $codename-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  "${as_root[@]}" apt-get update -qq
fi
