#!/bin/sh
# Runs one GUI test on its own D-Bus session bus (the single-instance guard
# and the tray live there), on the display it finds or else on a virtual one.
# With --own-display first, always on a new virtual display: for tests that
# move the real pointer, which must find no other test's window under it.
here="$(cd "$(dirname "$0")" && pwd)"
export NO_AT_BRIDGE=1
export GDK_BACKEND=x11
# GTK, GLib and WebKit keep caches for the life of the process; only leaks
# that no toolkit frame explains are reported.
export LSAN_OPTIONS="suppressions=$here/toolkit_leaks.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
if [ "$1" = "--own-display" ]; then
  shift
  unset DISPLAY
fi
if [ -z "$DISPLAY" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- "$@"
fi
exec dbus-run-session -- "$@"
