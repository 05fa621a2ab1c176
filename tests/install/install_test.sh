#!/bin/sh
# Installs the build into a temporary prefix and checks what a Linux desktop
# meets: the programs in one folder, the command, the icon and a valid
# desktop entry that the desktop's link opener takes as the handler of every
# sign-in link scheme. Everything happens below one temporary folder.
# Links opened the ways a desktop opens them must reach the installed
# launcher, which runs on a virtual display with a session bus of its own.
#   install_test.sh BUILD_DIR PROGRAM...
set -eu
if [ "${LK_INSTALL_TEST_SESSION:-}" != 1 ]; then
  LK_INSTALL_TEST_SESSION=1 exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- "$0" "$@"
fi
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
# Unquoted: xdg-open on a desktop it does not recognise keeps the quotes.
grep -qxF "Exec=$prefix/bin/lklauncher %u" "$entry" || fail "Exec does not name the installed command: $(grep ^Exec "$entry")"
grep -qxF "StartupWMClass=LKLauncher" "$entry" || fail "the entry names no StartupWMClass of the window's class"

# The launchers started here get the test's own folders; none of the
# desktop variables that make xdg-open take a desktop's own way; and no
# browser for xdg-open to fall back to.
mkdir -p "$work/run" "$work/tmp" "$work/home/cache" "$work/home/config"
chmod 700 "$work/run"
on_desktop() {
  env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
    HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_CONFIG_DIRS="$work/home/config" \
    XDG_CACHE_HOME="$work/home/cache" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp" BROWSER=false \
    XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS="$prefix/share" NO_AT_BRIDGE=1 GDK_BACKEND=x11 "$@"
}

# The link opener's view with nothing but the prefix as its data folders.
for scheme in lklauncher lklauncher-dev lklauncher-review; do
  handler="$(on_desktop xdg-mime query default "x-scheme-handler/$scheme")"
  [ "$handler" = "com.vantor.lklauncher.desktop" ] || fail "x-scheme-handler/$scheme is handled by '$handler'"
done

# A prefix that needs quoting is written by the desktop-entry rules (cmake
# itself takes no backslash in a prefix, and GIO looks for the program
# before it undoes "%%", so neither is tried here: desktop_exec_test.cmake
# has them).
odd="$work/odd prefix \$HOME \"q\" \`x\`"
cmake --install "$build" --prefix "$odd" >"$work/install-odd.log" 2>&1 ||
  { cat "$work/install-odd.log"; fail "install into '$odd' failed"; }
odd_entry="$odd/share/applications/com.vantor.lklauncher.desktop"
desktop-file-validate "$odd_entry" || fail "desktop-file-validate refused the entry of '$odd'"

# The id of the launcher of PREFIX that runs with LINK, once it runs (up to 60 s).
launcher_with() {
  program="$(readlink -f "$1/lib/lklauncher/lklauncher")"
  for _ in $(seq 1 240); do
    for process in /proc/[0-9]*; do
      [ "$(readlink -f "$process/exe" 2>/dev/null)" = "$program" ] || continue
      if tr '\0' '\n' <"$process/cmdline" 2>/dev/null | grep -qxF "$2"; then
        echo "${process#/proc/}"
        return 0
      fi
    done
    sleep 0.25
  done
  return 1
}

# The window of process PID (up to 60 s).
window_of() {
  for _ in $(seq 1 240); do
    window="$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n 1)" && [ -n "$window" ] &&
      { echo "$window"; return 0; }
    sleep 0.25
  done
  return 1
}

end_launcher() {
  kill "$1" 2>/dev/null || true
  for _ in $(seq 1 120); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.25
  done
  kill -9 "$1" 2>/dev/null || true
}

link="lklauncher://test-auth?version=1&code=xdg-open-link"
on_desktop xdg-open "$link" >"$work/xdg-open.log" 2>&1 &
opener=$!
pid="$(launcher_with "$prefix" "$link")" || { cat "$work/xdg-open.log"; fail "xdg-open did not start the launcher with $link"; }
window="$(window_of "$pid")" || { end_launcher "$pid"; fail "the launcher showed no window"; }
class="$(xprop -id "$window" WM_CLASS)"
icons="$(xprop -len 1000000 -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')"
end_launcher "$pid"
wait "$opener" || true
case "$class" in
  *'"LKLauncher"') ;;
  *) fail "the window's class is not the entry's StartupWMClass: $class" ;;
esac
for size in 32 128 256; do
  case "$icons" in
    *"Icon ($size x $size)"*) ;;
    *) fail "the window has no $size px icon: $icons" ;;
  esac
done

link="lklauncher://test-auth?version=1&code=gio-open-link"
on_desktop gio open "$link" >"$work/gio.log" 2>&1 || { cat "$work/gio.log"; fail "gio open failed"; }
pid="$(launcher_with "$prefix" "$link")" || fail "gio open did not start the launcher with $link"
end_launcher "$pid"

link="lklauncher://test-auth?version=1&code=quoted-entry-link"
on_desktop gio launch "$odd_entry" "$link" >"$work/gio-odd.log" 2>&1 || { cat "$work/gio-odd.log"; fail "gio launch failed"; }
pid="$(launcher_with "$odd" "$link")" || fail "the quoted entry did not start the launcher of '$odd' with $link"
end_launcher "$pid"

echo "install_test: installed and registered under $prefix; links reach the launcher"
