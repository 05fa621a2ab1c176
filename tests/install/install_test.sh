#!/bin/sh
# Installs the build into a temporary prefix and checks what a Linux desktop
# meets: the programs in one folder, the command, the icon and a valid
# desktop entry that the desktop's link opener takes as the handler of every
# sign-in link scheme. Everything happens below one temporary folder.
#   install_test.sh BUILD_DIR PROGRAM...
set -eu
build="$1"
shift
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"  # no blank: xdg-mime splits its folder lists at blanks
fail() { echo "install_test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "install failed"; }

for program in "$@"; do
  [ -x "$prefix/lib/lklauncher/$program" ] || fail "lib/lklauncher/$program is missing"
done
[ -L "$prefix/bin/lklauncher" ] || fail "bin/lklauncher is not a link"
[ "$(readlink -f "$prefix/bin/lklauncher")" = "$(readlink -f "$prefix/lib/lklauncher/lklauncher")" ] ||
  fail "bin/lklauncher does not lead to the installed launcher"
for icon in 32x32/apps/com.vantor.lklauncher.png 128x128/apps/com.vantor.lklauncher.png \
            256x256/apps/com.vantor.lklauncher.png scalable/apps/com.vantor.lklauncher.svg; do
  [ -s "$prefix/share/icons/hicolor/$icon" ] || fail "icon $icon is missing"
done

entry="$prefix/share/applications/com.vantor.lklauncher.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate refused the entry"
grep -qxF "Exec=\"$prefix/bin/lklauncher\" %u" "$entry" || fail "Exec does not name the installed command: $(grep ^Exec "$entry")"

# The link opener's view with nothing but the prefix as its data folders.
mkdir -p "$work/home/config"
for scheme in lklauncher lklauncher-dev lklauncher-review; do
  handler="$(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
    HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_CONFIG_DIRS="$work/home/config" \
    XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS="$prefix/share" \
    xdg-mime query default "x-scheme-handler/$scheme")"
  [ "$handler" = "com.vantor.lklauncher.desktop" ] || fail "x-scheme-handler/$scheme is handled by '$handler'"
done
echo "install_test: installed and registered under $prefix"
