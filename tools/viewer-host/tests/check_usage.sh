#!/bin/bash
# viewer-host's usage, its start without a display and its exit statuses:
# `--help` prints the usage on the standard output and exits 0 with no
# display at all; a run without a display says so and exits 1 (no abort);
# each wrong argument is named before the usage, as an error, with exit 2;
# a failed load is named and exits 1.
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

# Each wrong argument: exit 2, a line naming the option or value, then the usage.
refused() { # expected line, arguments...
    local says=$1
    shift
    err=$(QT_QPA_PLATFORM=offscreen "$host" "$@" 2>&1 > /dev/null)
    status=$?
    [ "$status" -eq 2 ] || fail "$* exits $status: $err"
    grep -qxF -- "viewer-host: $says" <<< "$err" || fail "$* says: $err"
    [[ "$err" == *"usage: viewer-host "* ]] || fail "$* prints no usage: $err"
}
refused "unknown option --bogus" --bogus 1
refused "unknown option --no-such-option" --no-such-option
refused "--frames needs a value" --frames
refused "--frames: '-1' is not a whole number of at least 0" --frames -1
refused "--frames: 'many' is not a whole number of at least 0" --frames many
refused "--viewport: '0x0' is not WIDTHxHEIGHT, each from 1 to 8192" --fly f.fly --viewport 0x0
refused "--view: the latitude 91 is not within -90 to 90 degrees" --fly f.fly --view 91,0
refused "--view: 'nan' is not a number" --fly f.fly --view nan,0
refused "--frame-period: '0' is not a number of seconds from 0.001 to 1" --fly f.fly --frame-period 0
refused "--print-every: '0' is not a whole number of at least 1" --fly f.fly --print-every 0
refused "--cancel-after: '-2' is not a whole number of at least 0" --load m.dae --cancel-after -2
refused "--viewport works only with --fly" --viewport 640x480
refused "--cache works only with --load" --cache /tmp
refused "--fly and --load do not go together" --fly f.fly --load m.dae

# A load that fails: it is named, and the run exits 1.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$(QT_QPA_PLATFORM=offscreen "$host" --settings "$work/user.ini" --frames 0 --cache "$work/cache" \
    --load "$work/none.dae" 2>&1)
status=$?
[ "$status" -eq 1 ] || fail "a failed load exits $status: $out"
grep -qxF "failed $work/none.dae" <<< "$out" || fail "a failed load says: $out"
echo "usage checked"
