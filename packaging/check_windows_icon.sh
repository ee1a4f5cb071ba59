#!/usr/bin/env bash
# The Windows programs carry src/app/juanzhi.ico, which a cross build cannot
# draw itself; this checks that it is still the icon the window draws.
# Usage: check_windows_icon.sh RENDER_ICONS ICON_FILE
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
QT_QPA_PLATFORM=offscreen "$1" --ico "$scratch/juanzhi.ico"
cmp -s "$scratch/juanzhi.ico" "$2" || {
  echo "check_windows_icon: $2 is not the icon the window draws; make it anew with" >&2
  echo "  QT_QPA_PLATFORM=offscreen build/packaging/juanzhi-render-icons --ico $2" >&2
  exit 1
}
