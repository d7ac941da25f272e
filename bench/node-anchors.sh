#!/usr/bin/env bash
# Loading COLLADA models of many plain nodes the way users do, side by side
# with assimp, in alternating pairs of fresh processes (the order within a
# pair alternates too):
#  1. for each size, a flat model made by collada-gen (`--nodes N`: N nodes,
#     each with one instance of a two-triangle grid) loaded by viewer-host
#     (`--load`, a fresh disk cache each run: parse, import, optimize, attach,
#     cache write) against `assimp info` on the same file: wall seconds and
#     peak resident memory of each whole process (/usr/bin/time), the ratios
#     ours / assimp pair by pair as median [min, max];
#  2. the document of a million triangles (`--triangles 1000000 --normals --uv
#     --up Y_UP`) the same way, with the CPU seconds (user + system) of each
#     process beside the wall seconds;
#  3. a multiplying model (`--nodes 1000 --levels 2`: a thousand scene nodes,
#     each using a library node of a thousand, a million instances of the
#     grid) that viewer-host must refuse: its wall seconds and peak memory
#     beside those of loading a one-node model, and the refusal's text.
# With BASE_DIR set to another build (an earlier state of the code), its
# viewer-host runs in every round of 1 and 2 as well (the order of the three
# rotates from round to round), and its ratios to assimp and ours to it are
# printed too: a before and after measured side by side on one machine.
# Every run is checked: ours must end with the model finished (or, for 3,
# refused naming maxSceneNodes) and assimp must count the model's faces.
#   [BASE_DIR=BUILD] bench/node-anchors.sh BUILD_DIR [PAIRS] [SIZES]
# BUILD_DIR holds viewer-host and collada-gen (a Release build, such as
# build/release); assimp comes from scripts/install-deps (assimp-utils).
# SIZES defaults to "10000 100000 300000"; TRIANGLES=0 leaves out 2.
set -euo pipefail

BUILD=$(cd "${1:?usage: node-anchors.sh BUILD_DIR [PAIRS] [SIZES]}" && pwd)
PAIRS=${2:-3}
SIZES=${3:-10000 100000 300000}
TRIANGLES=${TRIANGLES:-1000000}
find_program() { # BUILD name
    local p
    p=$(find "$1" -type f -name "$2" -perm -u+x | head -n 1)
    [ -n "$p" ] || { echo "node-anchors: $2 not built in $1" >&2; exit 2; }
    echo "$p"
}
HOST=$(find_program "$BUILD" viewer-host)
GEN=$(find_program "$BUILD" collada-gen)
BASE_HOST=
if [ -n "${BASE_DIR:-}" ]; then BASE_HOST=$(find_program "$(cd "$BASE_DIR" && pwd)" viewer-host); fi
command -v assimp >/dev/null || { echo "node-anchors: assimp missing (scripts/install-deps)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "node-anchors: /usr/bin/time missing" >&2; exit 2; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
spread() { sort -g | awk 'NR == 1 {lo = $1} {hi = $1} END {printf "[%.3g, %.3g]", lo, hi}'; }

# Runs a command under /usr/bin/time; appends "seconds peak_MiB cpu_seconds"
# to FILE and keeps its output in $WORK/out.
timed() { # FILE command...
    local file=$1
    shift
    /usr/bin/time -f '%e %M %U %S' -o "$WORK/time" "$@" >"$WORK/out" 2>&1 || true
    awk '{printf "%s %.1f %.2f\n", $1, $2 / 1024, $3 + $4}' "$WORK/time" >>"$file"
}
load() { # FILE host model
    rm -rf "$WORK/cache"
    QT_QPA_PLATFORM=offscreen timed "$1" "$2" --settings "$WORK/user.ini" --cache "$WORK/cache" --load "$3"
}
check_loaded() { # model
    grep -q "^finished $1" "$WORK/out" || { echo "node-anchors: viewer-host did not load $1:" >&2; tail -n 5 "$WORK/out" >&2; exit 1; }
}
ours() { load "$WORK/ours" "$HOST" "$1" && check_loaded "$1"; }
base() { load "$WORK/base" "$BASE_HOST" "$1" && check_loaded "$1"; }
theirs() { # model faces
    timed "$WORK/theirs" assimp info "$1"
    grep -Eq "Faces: +$2\$" "$WORK/out" || { echo "node-anchors: assimp did not read $1" >&2; exit 1; }
}

# Column COL of "ours" over column COL of "theirs", pair by pair: "median [range]".
ratio() { # A B COL
    paste "$WORK/$1" "$WORK/$2" | awk -v c="$3" '{print $c / $(c + 3)}' >"$WORK/ratios"
    printf '%.3g %s' "$(median <"$WORK/ratios")" "$(spread <"$WORK/ratios")"
}
column() { awk -v c="$2" '{print $c}' "$WORK/$1" | median; }

# Rounds of viewer-host (and the base build's) and assimp on one model, the
# order rotating from round to round; then the ratios.
compare() { # model faces title
    local model=$1 faces=$2 title=$3 runs i k
    : >"$WORK/ours"
    : >"$WORK/base"
    : >"$WORK/theirs"
    runs=(ours theirs)
    [ -n "$BASE_HOST" ] && runs=(ours base theirs)
    for ((i = 0; i < PAIRS; ++i)); do
        for ((k = 0; k < ${#runs[@]}; ++k)); do
            case ${runs[$(((i + k) % ${#runs[@]}))]} in
            ours) ours "$model" ;;
            base) base "$model" ;;
            theirs) theirs "$model" "$faces" ;;
            esac
        done
    done
    printf '%s (%s): ours/assimp time %s, cpu %s, memory %s (ours %.2f s, %.2f s cpu, %.0f MiB; assimp %.2f s, %.2f s cpu, %.0f MiB)\n' \
        "$title" "$(du -h "$model" | cut -f1)" "$(ratio ours theirs 1)" "$(ratio ours theirs 3)" \
        "$(ratio ours theirs 2)" "$(column ours 1)" "$(column ours 3)" "$(column ours 2)" \
        "$(column theirs 1)" "$(column theirs 3)" "$(column theirs 2)"
    if [ -n "$BASE_HOST" ]; then
        printf '%s   base/assimp time %s, cpu %s, memory %s (base %.2f s, %.2f s cpu, %.0f MiB); ours/base time %s, cpu %s, memory %s\n' \
            "$(printf '%*s' ${#title} '')" "$(ratio base theirs 1)" "$(ratio base theirs 3)" \
            "$(ratio base theirs 2)" "$(column base 1)" "$(column base 3)" "$(column base 2)" \
            "$(ratio ours base 1)" "$(ratio ours base 3)" "$(ratio ours base 2)"
    fi
}

echo "whole processes, $PAIRS rounds, viewer-host --load / assimp info; load: $(cut -d' ' -f1-3 /proc/loadavg)"
for n in $SIZES; do
    model="$WORK/flat$n.dae"
    "$GEN" --triangles 2 --nodes "$n" -o "$model"
    compare "$model" 2 "$(printf '%7d nodes' "$n")"
    rm -f "$model"
done
if [ "$TRIANGLES" -gt 0 ]; then
    model="$WORK/triangles.dae"
    "$GEN" --triangles "$TRIANGLES" --normals --uv --up Y_UP -o "$model"
    compare "$model" "$TRIANGLES" "$TRIANGLES triangles"
    rm -f "$model"
fi

# The multiplying model, against the load of a one-node model (the process's
# own start and end).
"$GEN" --triangles 2 --nodes 1000 --levels 2 -o "$WORK/multiplying.dae"
"$GEN" --triangles 2 --nodes 1 -o "$WORK/one.dae"
: >"$WORK/refused"
: >"$WORK/small"
for ((i = 0; i < PAIRS; ++i)); do
    : >"$WORK/ours"
    ours "$WORK/one.dae"
    cat "$WORK/ours" >>"$WORK/small"
    : >"$WORK/ours"
    load "$WORK/ours" "$HOST" "$WORK/multiplying.dae"
    grep -q "maxSceneNodes" "$WORK/out" || { echo "node-anchors: the multiplying model was not refused" >&2; exit 1; }
    cat "$WORK/ours" >>"$WORK/refused"
done
printf 'multiplying model (%s, 10^6 instances): refused in %.2f s, %.0f MiB (a one-node load: %.2f s, %.0f MiB): %s\n' \
    "$(du -h "$WORK/multiplying.dae" | cut -f1)" "$(column refused 1)" "$(column refused 2)" \
    "$(column small 1)" "$(column small 2)" "$(grep -m1 maxSceneNodes "$WORK/out" | cut -c1-120)"
