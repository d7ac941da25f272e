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
#  2. a multiplying model (`--nodes 1000 --levels 2`: a thousand scene nodes,
#     each using a library node of a thousand, a million instances of the
#     grid) that viewer-host must refuse: its wall seconds and peak memory
#     beside those of loading a one-node model, and the refusal's text.
# Every run is checked: ours must end with the model finished (or, for 2,
# refused naming maxSceneNodes) and assimp must count the grid's 2 faces.
#   bench/node-anchors.sh BUILD_DIR [PAIRS] [SIZES]
# BUILD_DIR holds viewer-host and collada-gen (a Release build, such as
# build/release); assimp comes from scripts/install-deps (assimp-utils).
# SIZES defaults to "10000 100000 300000".
set -euo pipefail

BUILD=$(cd "${1:?usage: node-anchors.sh BUILD_DIR [PAIRS] [SIZES]}" && pwd)
PAIRS=${2:-3}
SIZES=${3:-10000 100000 300000}
find_program() {
    local p
    p=$(find "$BUILD" -type f -name "$1" -perm -u+x | head -n 1)
    [ -n "$p" ] || { echo "node-anchors: $1 not built in $BUILD" >&2; exit 2; }
    echo "$p"
}
HOST=$(find_program viewer-host)
GEN=$(find_program collada-gen)
command -v assimp >/dev/null || { echo "node-anchors: assimp missing (scripts/install-deps)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "node-anchors: /usr/bin/time missing" >&2; exit 2; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
spread() { sort -g | awk 'NR == 1 {lo = $1} {hi = $1} END {printf "[%.3g, %.3g]", lo, hi}'; }

# Runs a command under /usr/bin/time; appends "seconds peak_MiB" to FILE and
# keeps its output in $WORK/out.
timed() { # FILE command...
    local file=$1
    shift
    /usr/bin/time -f '%e %M' -o "$WORK/time" "$@" >"$WORK/out" 2>&1 || true
    awk '{printf "%s %.1f\n", $1, $2 / 1024}' "$WORK/time" >>"$file"
}
ours() { # model
    rm -rf "$WORK/cache"
    QT_QPA_PLATFORM=offscreen timed "$WORK/ours" "$HOST" --settings "$WORK/user.ini" --cache "$WORK/cache" \
        --load "$1"
}
theirs() { # model
    timed "$WORK/theirs" assimp info "$1"
    grep -Eq 'Faces: +2$' "$WORK/out" || { echo "node-anchors: assimp did not read $1" >&2; exit 1; }
}
check_loaded() { # model
    grep -q "^finished $1" "$WORK/out" || { echo "node-anchors: viewer-host did not load $1:" >&2; tail -n 5 "$WORK/out" >&2; exit 1; }
}

echo "whole processes, $PAIRS pairs, ours (viewer-host --load) / assimp info; load: $(cut -d' ' -f1-3 /proc/loadavg)"
for n in $SIZES; do
    model="$WORK/flat$n.dae"
    "$GEN" --triangles 2 --nodes "$n" -o "$model"
    : >"$WORK/ours"
    : >"$WORK/theirs"
    for ((i = 0; i < PAIRS; ++i)); do
        if ((i % 2)); then
            theirs "$model"
            ours "$model"
            check_loaded "$model"
        else
            ours "$model"
            check_loaded "$model"
            theirs "$model"
        fi
    done
    paste "$WORK/ours" "$WORK/theirs" >"$WORK/pairs"
    printf '%7d nodes (%s): time ratio %.3g %s (ours %.2f s, assimp %.2f s); memory ratio %.3g %s (ours %.0f MiB, assimp %.0f MiB)\n' \
        "$n" "$(du -h "$model" | cut -f1)" \
        "$(awk '{print $1 / $3}' "$WORK/pairs" | median)" "$(awk '{print $1 / $3}' "$WORK/pairs" | spread)" \
        "$(awk '{print $1}' "$WORK/ours" | median)" "$(awk '{print $1}' "$WORK/theirs" | median)" \
        "$(awk '{print $2 / $4}' "$WORK/pairs" | median)" "$(awk '{print $2 / $4}' "$WORK/pairs" | spread)" \
        "$(awk '{print $2}' "$WORK/ours" | median)" "$(awk '{print $2}' "$WORK/theirs" | median)"
    rm -f "$model"
done

# The multiplying model, against the load of a one-node model (the process's
# own start and end).
"$GEN" --triangles 2 --nodes 1000 --levels 2 -o "$WORK/multiplying.dae"
"$GEN" --triangles 2 --nodes 1 -o "$WORK/one.dae"
: >"$WORK/refused"
: >"$WORK/small"
: >"$WORK/ours"
for ((i = 0; i < PAIRS; ++i)); do
    ours "$WORK/one.dae"
    check_loaded "$WORK/one.dae"
    cat "$WORK/ours" >>"$WORK/small"
    : >"$WORK/ours"
    ours "$WORK/multiplying.dae"
    grep -q "maxSceneNodes" "$WORK/out" || { echo "node-anchors: the multiplying model was not refused" >&2; exit 1; }
    cat "$WORK/ours" >>"$WORK/refused"
    : >"$WORK/ours"
done
printf 'multiplying model (%s, 10^6 instances): refused in %.2f s, %.0f MiB (a one-node load: %.2f s, %.0f MiB): %s\n' \
    "$(du -h "$WORK/multiplying.dae" | cut -f1)" \
    "$(awk '{print $1}' "$WORK/refused" | median)" "$(awk '{print $2}' "$WORK/refused" | median)" \
    "$(awk '{print $1}' "$WORK/small" | median)" "$(awk '{print $2}' "$WORK/small" | median)" \
    "$(grep -m1 maxSceneNodes "$WORK/out" | cut -c1-120)"
