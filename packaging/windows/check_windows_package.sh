#!/usr/bin/env bash
# Packs the Windows build as users get it and tries both packages under
# Wine, as a Windows user would use them:
#  - the portable zip holds both programs, the DLLs they load (and no
#    other), the window's platform and style, Qt's Chinese texts and the
#    guide; juanzhi.exe unpacked from it starts and shows its window;
#  - the installer installs silently, for the current user and for all
#    users, makes its Start-menu entry and uninstall entry, the installed
#    juanzhi.exe starts and sends new books to the user's documents, and
#    the uninstaller leaves nothing behind.
# The window is started with Windows' own platform on a virtual X display,
# and describes itself (JUANZHI_DESCRIBE_WINDOW) before it ends.
# Usage: check_windows_package.sh BUILD_DIR WINE_PREFIX
set -euo pipefail
build=$(cd "$1" && pwd)
export WINEPREFIX=$2 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
scratch=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT

fail() {
  echo "check_windows_package: $*" >&2
  exit 1
}

# The window described by the copy of juanzhi.exe at $1, started on a
# virtual display in the folder $3 (the scratch folder by default) with the
# books named after it; the description must be the specified window's, its
# note must name $2 as the folder for new books, and the books it lists must
# be $3's books of those names.
check_window() {
  local program=$1 output=$2 started=${3:-$scratch} description=$scratch/window.txt
  shift 3 || shift $#
  rm -f "$description"
  (cd "$started" && timeout 180 xvfb-run -a -s "-screen 0 1024x768x24" \
    env JUANZHI_DESCRIBE_WINDOW="Z:$description" wine "$program" "$@") >"$scratch/wine.log" 2>&1 ||
    { cat "$scratch/wine.log" >&2; fail "$program did not start and end cleanly"; }
  [[ -f $description ]] || fail "$program did not describe its window"
  local wanted books=() book
  for book in "$@"; do
    books+=("Z:${started//\//\\}\\$book")
  done
  wanted=$(printf '%s\n' "标题：卷帙坊-测试版" "外框：568x412" "固定大小：是" \
    "页面：批量改名|合并文档|分割文档|文本替换|插入文本" "平台：windows" \
    "风格：windowsvista" "Qt 中文：是" "提示：注意：合并文档以及分割文档的保存目录为$output" \
    "书目：$(IFS='|'; echo "${books[*]}")")
  diff <(echo "$wanted") "$description" >&2 || fail "$program shows another window"
}

cd "$build"
cpack -G ZIP -B "$scratch/packages" >"$scratch/cpack-zip.log" 2>&1 ||
  { cat "$scratch/cpack-zip.log" >&2; fail "cpack -G ZIP failed"; }
cpack -G NSIS -B "$scratch/packages" >"$scratch/cpack-nsis.log" 2>&1 ||
  { cat "$scratch/cpack-nsis.log" >&2; fail "cpack -G NSIS failed"; }
zip=$(find "$scratch/packages" -maxdepth 1 -name '*.zip')
installer=$(find "$scratch/packages" -maxdepth 1 -name '*安装程序.exe')
[[ -f $zip ]] || fail "no zip was made"
[[ -f $installer ]] || fail "no installer was made"

# The portable zip: exactly what the programs need.
mkdir "$scratch/portable"
(cd "$scratch/portable" && unzip -q "$zip")
folder=$(find "$scratch/portable" -mindepth 1 -maxdepth 1 -type d)
(cd "$folder" && find . -type f | sed 's|^\./||' | sort) >"$scratch/zip-files.txt"
for wanted in juanzhi.exe juanzhi-cli.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll \
  libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll platforms/qwindows.dll \
  styles/qwindowsvistastyle.dll translations/qtbase_zh_CN.qm 使用说明.txt; do
  grep -qxF "$wanted" "$scratch/zip-files.txt" || fail "the zip lacks $wanted"
done
extra=$(grep -vxE 'juanzhi(-cli)?\.exe|Qt6(Core|Gui|Widgets)\.dll|lib(stdc\+\+-6|gcc_s_seh-1|winpthread-1)\.dll|platforms/qwindows\.dll|styles/qwindowsvistastyle\.dll|translations/qtbase_zh_CN\.qm|使用说明\.txt' \
  "$scratch/zip-files.txt" || true)
[[ -z $extra ]] || fail "the zip holds what no program needs: $extra"
check_window "$folder/juanzhi.exe" 软件所在目录
# Books named relative to the folder it is started in, as `juanzhi *.txt`.
mkdir "$scratch/书架"
printf '\xe9\x9b\xaa\r\n' >"$scratch/书架/书1.txt"
printf '\xe9\x9b\xaa\r\n' >"$scratch/书架/书2.txt"
check_window "$folder/juanzhi.exe" 软件所在目录 "$scratch/书架" 书1.txt 书2.txt
# juanzhi-cli.exe from the zip runs alone too.
wine "$folder/juanzhi-cli.exe" --help >/dev/null 2>&1 || fail "juanzhi-cli.exe from the zip does not run"

# Both programs carry the icon and the version information Explorer shows.
for program in juanzhi.exe juanzhi-cli.exe; do
  # Resource strings are UTF-16LE.
  LC_ALL=C grep -qaP 'F\x00i\x00l\x00e\x00V\x00e\x00r\x00s\x00i\x00o\x00n\x00' \
    "$folder/$program" || fail "$program has no version information"
  LC_ALL=C grep -qaP '\x77\x53\x19\x5e\x4a\x57' "$folder/$program" ||
    fail "$program does not name itself 卷帙坊"
  LC_ALL=C grep -qaP '\x89PNG' "$folder/$program" || fail "$program has no icon"
done

# The installer, silently, for the current user or for all ($1: CurrentUser
# or AllUsers); then the uninstaller.
check_installer() {
  local mode=$1 root key
  if [[ $mode == CurrentUser ]]; then
    root=$WINEPREFIX/drive_c/users key=HKCU
  else
    root=$WINEPREFIX/drive_c key=HKLM
  fi
  key+='\Software\Microsoft\Windows\CurrentVersion\Uninstall\juanzhi'
  local before
  before=$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name '*.lnk' | sort)
  wine "$installer" /S "/$mode" >"$scratch/install.log" 2>&1 || fail "the installer failed ($mode)"
  wineserver -w
  local installed
  installed=$(find "$root" -path '*卷帙坊/juanzhi.exe' | head -n1)
  [[ -n $installed ]] || fail "the installer put juanzhi.exe nowhere under $root ($mode)"
  [[ $mode == CurrentUser || $installed == */Program\ Files/* ]] ||
    fail "an installation for all users is not under Program Files: $installed"
  local install_dir
  install_dir=$(dirname "$installed")
  (cd "$install_dir" && find . -type f | sed 's|^\./||' | sort) >"$scratch/installed-files.txt"
  diff <(cat "$scratch/zip-files.txt" <(echo 卸载.exe) | sort) "$scratch/installed-files.txt" >&2 ||
    fail "the installer installed other files than the zip holds ($mode)"
  local shortcut
  shortcut=$(find "$root" -path '*Start Menu/Programs/卷帙坊.lnk' | head -n1)
  [[ -n $shortcut ]] || fail "no Start-menu entry ($mode)"
  wine reg query "$key" >/dev/null 2>&1 || fail "no uninstall entry ($mode)"
  # Installed, its folder is no place for the user's books, though Wine lets
  # it be written: they go to the user's documents.
  check_window "$installed" 'C:\users\'"$(whoami)"'\Documents\卷帙坊'
  # Every process of the prefix gone first: one still ending holds the
  # program's files, which the uninstaller then cannot remove.
  wineserver -w

  wine "$install_dir/卸载.exe" /S >"$scratch/uninstall.log" 2>&1 ||
    { cat "$scratch/uninstall.log" >&2; fail "the uninstaller failed ($mode)"; }
  wineserver -w
  [[ ! -e $install_dir ]] || fail "the uninstaller left $(find "$install_dir" | head -n5) ($mode)"
  [[ ! -e $shortcut ]] || fail "the uninstaller left the Start-menu entry ($mode)"
  ! wine reg query "$key" >/dev/null 2>&1 || fail "the uninstaller left its uninstall entry ($mode)"
  local after
  after=$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name '*.lnk' | sort)
  [[ $before == "$after" ]] || fail "the Start menu changed ($mode)"
}
check_installer CurrentUser
check_installer AllUsers
echo "check_windows_package: the zip and the installer work"
