#!/usr/bin/env bash
# The Windows programs carry src/app/juanzhi.ico, which a cross build cannot
# draw itself; this checks that it still holds the icon the window draws.
# Usage: check_windows_icon.sh RENDER_ICONS ICON_FILE
set -euo pipefail
QT_QPA_PLATFORM=offscreen "$1" --check "$2" || {
  echo "check_windows_icon: $2 is not the icon the window draws; make it anew with" >&2
  echo "  QT_QPA_PLATFORM=offscreen build/packaging/juanzhi-render-icons --ico $2" >&2
  exit 1
}
