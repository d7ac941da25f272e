#!/bin/bash
# Flies one of the viewer host's scripted flights and checks it:
#   check_flight.sh takeoff|dive|hud VIEWER_HOST FLIGHTS_DIR WORK_DIR
# takeoff: after 60 s the SR22 is more than 50 m above the ground and climbing.
# dive:    the aircraft crashes, the pilot answers "Exit" and "CRASH" is saved.
# hud:     ImageMagick reads the HUD image at the viewport size, with
#          HUD-coloured (white) pixels where the pitch ladder lies.
set -u
check=$1 host=$2 flights=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*"; exit 1; }

width=1024 height=640
script=$flights/sr22-takeoff.fly
[ "$check" = dive ] && script=$flights/dive.fly
"$host" --settings "$work/user.ini" --fly "$script" --print-every 250 --viewport ${width}x${height} \
  --hud-png "$work/hud.png" > "$work/out.txt" 2> "$work/err.txt"
status=$?
cat "$work/out.txt"
[ -s "$work/err.txt" ] && { echo "standard error:"; cat "$work/err.txt"; }
[ $status -eq 0 ] || fail "viewer-host ended with $status"

# The value of a field (agl=12.3) in the last status line.
last_field() { grep -E '^t=[0-9.]+ lat=' "$work/out.txt" | tail -1 | tr ' ' '\n' | sed -n "s/^$1=//p"; }

case $check in
takeoff)
  grep -q 'managed VolantraModule' "$work/out.txt" || fail "the module was not loaded"
  agl=$(last_field agl) climb=$(last_field climb) crash=$(last_field crash)
  echo "after 60 s: agl=$agl m climb=$climb m/s crash=$crash"
  awk -v a="$agl" -v c="$climb" 'BEGIN { exit !(a > 50 && c > 0) }' || fail "not climbing above 50 m"
  [ "$crash" = none ] || fail "crash state $crash"
  ;;
dive)
  grep -q 'crash=crashed' "$work/out.txt" || fail "no crash"
  grep -q '^question: Your aircraft has crashed. -> Exit flight simulator' "$work/out.txt" || fail "no question"
  grep -qx 'SavedState\\Configuration=CRASH' "$work/user.ini" || fail "CRASH not saved"
  ;;
hud)
  size=$(identify -format '%w %h' "$work/hud.png") || fail "identify cannot read the HUD image"
  [ "$size" = "$width $height" ] || fail "HUD image is $size, not $width $height"
  # The right half of the pitch ladder's rungs: HUD x 0.09 to 0.14, y -0.5 to 0.5.
  x=$(( (1000 + 90) * width / 2000 )) w=$(( 50 * width / 2000 ))
  y=$(( height / 4 )) h=$(( height / 2 ))
  white=$(convert "$work/hud.png" -crop ${w}x${h}+${x}+${y} +repage -alpha off -fuzz 2% -fill black \
          +opaque white -format '%[fx:mean*w*h]' info:) || fail "convert cannot read the HUD image"
  echo "white pixels on the ladder: $white"
  awk -v n="$white" 'BEGIN { exit !(n >= 20) }' || fail "no HUD-coloured ladder"
  ;;
*) fail "unknown check $check" ;;
esac
echo PASS
