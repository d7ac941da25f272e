#!/usr/bin/env bash
# An image benchmark of ours against ImageMagick, which the benchmark itself
# times on the same file (its `magick_s` counter, processor seconds), each
# run in a fresh process (Google Benchmark's --benchmark_filter); every
# second run times ImageMagick first (ANCHOR_FIRST). Prints one line: the
# ratio ours / ImageMagick run by run as median [min, max], both medians in
# milliseconds of processor time, and the last value of the `hash` counter
# when the benchmark has one (to compare the output of two builds).
#   bench/image-anchors.sh PROGRAM RUNS BENCHMARK
# BENCHMARK is a full benchmark name matched from its start up to the next
# '/', e.g. BM_ResizeLanczos/4096.
set -euo pipefail

PROGRAM=${1:?usage: image-anchors.sh PROGRAM RUNS BENCHMARK}
RUNS=${2:?}
BENCHMARK=${3:?}

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
spread() { sort -g | awk 'NR == 1 {lo = $1} {hi = $1} END {printf "[%.3g, %.3g]", lo, hi}'; }

: >"$WORK/rows"
for ((i = 0; i < RUNS; ++i)); do
    if ((i % 2)); then first=1; else first=; fi
    ANCHOR_FIRST=$first "$PROGRAM" --benchmark_filter="^$BENCHMARK/" --benchmark_format=json >"$WORK/run.json" 2>/dev/null
    # Our processor milliseconds, ImageMagick's, the hash.
    awk -F': *' '
        /"cpu_time"/ {sub(/,$/, "", $2); t = $2 + 0}
        /"time_unit"/ {u = $2}
        /"magick_s"/ {sub(/,$/, "", $2); m = $2 * 1000}
        /"hash"/ {sub(/,$/, "", $2); h = sprintf("%.0f", $2)}
        END {
            if (u ~ /us/) t /= 1000; else if (u ~ /ns/) t /= 1e6; else if (u ~ /"s"/) t *= 1000
            print t, m, (h == "" ? "-" : h)
        }' "$WORK/run.json" >>"$WORK/rows"
done
awk '{print $1 / $2}' "$WORK/rows" >"$WORK/ratio"
printf '%-24s ratio %.3g %s  ours %.2f ms  ImageMagick %.2f ms  hash %s\n' "$BENCHMARK" "$(median <"$WORK/ratio")" \
    "$(spread <"$WORK/ratio")" "$(awk '{print $1}' "$WORK/rows" | median)" "$(awk '{print $2}' "$WORK/rows" | median)" \
    "$(tail -n 1 "$WORK/rows" | awk '{print $3}')"
