#!/bin/sh
# tools/dev/demo-page into a temporary folder: a second run with the same
# sources and address writes nothing (so the launcher is neither re-embedded
# nor relinked), and a run for another address replaces only the files that
# differ and drops those the new build no longer has.
#   demo_page_test.sh SOURCE_DIR
set -eu
tool="$1/tools/dev/demo-page"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "demo_page_test: $*" >&2; exit 1; }
file_times() { (cd "$work/out" && find . -type f -printf '%T@ %p\n' | sort); }

[ "$("$tool" http://127.0.0.1:38411 "$work/out" "$work/stamp" 2>/dev/null)" = "page: built" ] ||
  fail "the first run did not build the page"
[ -s "$work/out/index.html" ] || fail "no index.html was built"
file_times >"$work/first"
[ "$("$tool" http://127.0.0.1:38411 "$work/out" "$work/stamp" 2>/dev/null)" = "page: unchanged" ] ||
  fail "an unchanged page was built again"
file_times | cmp -s - "$work/first" || fail "an unchanged page rewrote files: $(file_times | diff "$work/first" -)"

echo stale >"$work/out/stale.txt"
[ "$("$tool" http://127.0.0.1:38412 "$work/out" "$work/stamp" 2>/dev/null)" = "page: built" ] ||
  fail "another address did not build the page again"
[ ! -e "$work/out/stale.txt" ] || fail "a file the build no longer has was kept"
grep -rqF 127.0.0.1:38412 "$work/out" || fail "the new build does not name the new address"
kept=$(file_times | grep -cxFf "$work/first" || true)
[ "$kept" -gt 0 ] || fail "every file was written again, also those that did not change"
echo "demo_page_test: $kept files kept as they were"
