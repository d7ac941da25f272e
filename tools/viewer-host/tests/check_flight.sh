#!/bin/bash
# Flies one of the viewer host's scripted flights and checks it:
#   check_flight.sh takeoff|dive|hud|view|bad-start|saved VIEWER_HOST FLIGHTS_DIR WORK_DIR
# takeoff: after 60 s the SR22 is more than 50 m above the ground and climbing.
# dive:    the aircraft crashes, the pilot answers "Exit", "CRASH" is saved and
#          the run says why the flight ended.
# view:    a start from the view begins where the host's view is (--view), at
#          its height within a metre, and flies on without a crash.
# bad-start: starts the host cannot give are refused with their reason and a
#          failing status: a view far above the globe, an axis beyond its
#          range, an airport row the start dialog does not list (the script
#          stops there); a master file the simulator refuses, said with
#          its reason at each request for a flight.
# saved:   a flight left in the air is saved and starts again from the last
#          position; the same save edited by hand (a position far out, a
#          position key missing, a speed no flight takes, a power that is no
#          number) is not offered: the warning names the value, the script's
#          answer "last" is refused and no flight starts; one offered that the
#          aircraft cannot start from (no power for its engine) is said, and
#          the run fails.
# hud:     ImageMagick reads the HUD image at the viewport size, opaque, with
#          HUD-coloured (light) pixels where the pitch ladder lies.
set -u
check=$1 host=$2 flights=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*"; exit 1; }

# A run refused or failing with its reason: status, then the text expected.
refused() {
  local want=$1 says=$2; shift 2
  "$host" --settings "$work/user.ini" "$@" > "$work/out.txt" 2>&1
  local status=$?
  cat "$work/out.txt"
  [ $status -eq "$want" ] || fail "viewer-host ended with $status, not $want: $*"
  grep -qF -- "$says" "$work/out.txt" || fail "no '$says'"
}
if [ "$check" = bad-start ]; then
  refused 2 "viewer-host: --view: the height 1e+300 m is above the highest view, 100000000 m" \
    --fly "$flights/from-view.fly" --view 0,0,1e300
  printf '0 dialog SR22 view start\n0 enter 0\n0 activate\n1 axis 0 0 1e308\n2 stop\n' > "$work/axis.fly"
  refused 2 "line 4: axis value 1e308 is not within -1 to 1" --fly "$work/axis.fly"
  printf '0 dialog SR22 airport 99 start\n0 enter 0\n0 activate\n1 stop\n' > "$work/airport.fly"
  refused 1 "start dialog: the airport list has no row 99 (rows 0 to " --fly "$work/airport.fly"
  grep -q '^t=0.00 the script stops: its start-dialog answer was refused$' "$work/out.txt" || fail "the script went on"
  grep -qE '^t=[0-9.]+ lat=' "$work/out.txt" && fail "a flight started"
  # A master file the simulator refuses (a step too small) is said with the
  # file, the line and why, and the run fails.
  cp -r "$(dirname "$host")" "$work/install"
  master="$work/install/resources/volantra/volantra.ini"
  sed -i 's/^dt = .*/dt = 1e-9/' "$master"
  printf '0 dialog SR22 airport 0 start\n0 enter 0\n0 activate\n1 stop\n' > "$work/from-first.fly"
  refused 1 "master config file volantra.ini. Flight simulator may not work properly. key dt (line 9 in $master): should be >= 0.0001" \
    --install "$work/install" --fly "$work/from-first.fly"
  grep -q 'aircraft-specific' "$work/out.txt" && fail "another message stands for the master file's"
  grep -q 'the flight the script asked for at t=0.00 did not start' "$work/out.txt" || fail "the start not said"
  # Each request for a flight in one run says it again.
  printf '0 dialog SR22 airport 0 start\n0 enter 0\n1 dialog SR22 airport 0 start\n1 enter 0\n2 stop\n' > "$work/twice.fly"
  refused 1 "master config file volantra.ini. Flight simulator may not work properly. key dt (line 9 in $master)" \
    --install "$work/install" --fly "$work/twice.fly"
  [ "$(grep -c '^message: Bad or inexistent flight simulator master config file volantra.ini' "$work/out.txt")" -eq 2 ] ||
    fail "the master file was not said at each request"
  grep -q 'the flight the script asked for at t=1.00 did not start' "$work/out.txt" || fail "the second start not said"
  echo PASS
  exit 0
fi

if [ "$check" = saved ]; then
  printf '0 dialog SR22 view start\n0 enter 0\n0 activate\n5 enter 0\n6 stop\n' > "$work/save.fly"
  "$host" --settings "$work/user.ini" --fly "$work/save.fly" > "$work/out.txt" 2>&1 || { cat "$work/out.txt"; fail "the flight to save"; }
  grep -qx 'SavedState\\Configuration=SR22' "$work/user.ini" || { cat "$work/user.ini"; fail "no flight saved"; }
  cp "$work/user.ini" "$work/saved.ini"
  printf '0 dialog SR22 last start\n0 enter 0\n0 activate\n2 stop\n' > "$work/last.fly"
  "$host" --settings "$work/user.ini" --fly "$work/last.fly" --print-every 50 > "$work/out.txt" 2>&1
  status=$?
  cat "$work/out.txt"
  [ $status -eq 0 ] || fail "the start at the last position ended with $status"
  grep -E '^t=[0-9.]+ lat=' "$work/out.txt" | head -1 | grep -q 'agl=1[45][0-9][0-9]\.' || fail "not at the saved height"
  # An edit: sed expression, then what the warning says.
  bad() {
    cp "$work/saved.ini" "$work/user.ini"
    sed -i "$1" "$work/user.ini"
    refused 1 "message: The last position in flight simulator cannot be restored: $2." --fly "$work/last.fly"
    grep -q '^start dialog: radioPosLastPos is not offered, cancelled$' "$work/out.txt" || fail "last offered"
    grep -q 'the script stops: its start-dialog answer was refused$' "$work/out.txt" || fail "the script went on"
    grep -qE '^t=[0-9.]+ lat=' "$work/out.txt" && fail "a flight started"
  }
  bad 's/^SavedState\\RbP1=.*/SavedState\\RbP1=1e300/' \
    "the position RbP1, RbP2, RbP3 is 1e+300 m above the planet sphere, not within -12000 to 100000000 m"
  bad '/^SavedState\\RbP2=/d' "RbP2 is missing"
  bad 's/^SavedState\\RbV1=.*/SavedState\\RbV1=1e30/' \
    "the speed RbV1, RbV2, RbV3 is 1e+30 m/s, beyond the 20000 m/s a flight takes"
  bad 's/^SavedState\\DPower0=.*/SavedState\\DPower0=lots/' "DPower0 = lots is not a number"
  # Offered, but the aircraft finds no power for its engine: the flight the
  # script asked for does not start, and the run fails.
  cp "$work/saved.ini" "$work/user.ini"
  sed -i '/^SavedState\\DPower0=/d' "$work/user.ini"
  refused 1 "message: The last position in flight simulator cannot be restored: DPower0 is missing." \
    --fly "$work/last.fly"
  grep -q '^t=[0-9.]* the flight the script asked for at t=0.00 did not start$' "$work/out.txt" ||
    fail "the run did not say the flight did not start"
  grep -qE '^t=[0-9.]+ lat=' "$work/out.txt" && fail "a flight started"
  echo PASS
  exit 0
fi

width=1024 height=640
script=$flights/sr22-takeoff.fly extra=()
[ "$check" = dive ] && script=$flights/dive.fly
[ "$check" = view ] && script=$flights/from-view.fly extra=(--view -22.9,-43.2,1200,90)
"$host" --settings "$work/user.ini" --fly "$script" --print-every 250 --viewport ${width}x${height} \
  --hud-png "$work/hud.png" "${extra[@]}" > "$work/out.txt" 2> "$work/err.txt"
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
  grep -Eq '^t=[0-9.]+ the flight ended: the aircraft crashed at lat=' "$work/out.txt" || fail "no reason given"
  ;;
view)
  grep -q '^view at lat=-22.900000 lon=-43.200000 height=1200.0 heading=90.0$' "$work/out.txt" || fail "no view"
  first=$(grep -E '^t=[0-9.]+ lat=' "$work/out.txt" | head -1)
  echo "first: $first"
  lat=$(echo "$first" | tr ' ' '\n' | sed -n 's/^lat=//p') lon=$(echo "$first" | tr ' ' '\n' | sed -n 's/^lon=//p')
  heading=$(echo "$first" | tr ' ' '\n' | sed -n 's/^heading=//p')
  agl=$(echo "$first" | tr ' ' '\n' | sed -n 's/^agl=//p')
  awk -v a="$lat" -v o="$lon" -v h="$heading" \
    'BEGIN { exit !(a > -22.91 && a < -22.89 && o > -43.21 && o < -43.19 && h > 85 && h < 95) }' ||
    fail "the flight did not start at the view"
  awk -v g="$agl" 'BEGIN { exit !(g >= 1199 && g <= 1201) }' || fail "the flight started at $agl m, not 1200 m"
  [ "$(last_field crash)" = none ] || fail "crash state $(last_field crash)"
  grep -q 'the flight ended' "$work/out.txt" && fail "the flight ended"
  ;;
hud)
  size=$(identify -format '%w %h' "$work/hud.png") || fail "identify cannot read the HUD image"
  [ "$size" = "$width $height" ] || fail "HUD image is $size, not $width $height"
  # Drawn over the frame's background: no pixel is see-through.
  alpha=$(convert "$work/hud.png" -alpha extract -format '%[fx:minima]' info:) || fail "no alpha read"
  awk -v a="$alpha" 'BEGIN { exit !(a == 1) }' || fail "the HUD image has see-through pixels (alpha $alpha)"
  # The right half of the pitch ladder's rungs: HUD x 0.09 to 0.14, y -0.5 to 0.5.
  x=$(( (1000 + 90) * width / 2000 )) w=$(( 50 * width / 2000 ))
  y=$(( height / 4 )) h=$(( height / 2 ))
  # HUD-coloured: light pixels (the lines are drawn white and smoothed over the dark background).
  white=$(convert "$work/hud.png" -crop ${w}x${h}+${x}+${y} +repage -alpha off -colorspace Gray \
          -threshold 60% -format '%[fx:mean*w*h]' info:) || fail "convert cannot read the HUD image"
  echo "light pixels on the ladder: $white"
  awk -v n="$white" 'BEGIN { exit !(n >= 20) }' || fail "no HUD-coloured ladder"
  ;;
*) fail "unknown check $check" ;;
esac
echo PASS
