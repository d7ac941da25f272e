#!/bin/bash
# viewer-host's usage and its start without a display: `--help` prints the
# usage on the standard output and exits 0 with no display at all; a run
# without a display says so and exits 1 (no abort); wrong arguments print
# the usage as an error and exit 2.
#
#   check_usage.sh VIEWER_HOST
set -u
host=$1
fail() { echo "FAIL: $*"; exit 1; }
headless() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$host" "$@"; }

for word in --help -h; do
    out=$(headless --frames 0 "$word" 2> /dev/null)
    status=$?
    [ "$status" -eq 0 ] || fail "$word exits $status"
    [[ "$out" == "usage: viewer-host "* ]] || fail "$word prints: $out"
done

err=$(headless --frames 0 2>&1 > /dev/null)
status=$?
[ "$status" -eq 1 ] || fail "a run without a display exits $status: $err"
[[ "$err" == *"no display to open"* ]] || fail "a run without a display says: $err"

err=$(QT_QPA_PLATFORM=offscreen "$host" --no-such-option 2>&1 > /dev/null)
status=$?
[ "$status" -eq 2 ] || fail "a wrong argument exits $status"
[[ "$err" == *"usage: viewer-host "* ]] || fail "a wrong argument says: $err"
echo "usage checked"
