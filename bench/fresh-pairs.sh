#!/usr/bin/env bash
# One benchmark of ours against its outside reference, each run alone in a
# fresh process (Google Benchmark's --benchmark_filter), in alternating
# pairs (the order within a pair alternates too). Prints one line: the
# ratio ours / reference pair by pair as median [min, max], both medians in
# milliseconds of processor time, and the last value of an optional counter
# of ours (e.g. a hash of the output, to compare builds).
#   bench/fresh-pairs.sh PROGRAM PAIRS OURS REFERENCE [COUNTER] [LABEL]
# OURS and REFERENCE are full benchmark names, matched from their start up
# to the next '/', e.g. BM_StripOnce/grid_1M.
set -euo pipefail

PROGRAM=${1:?usage: fresh-pairs.sh PROGRAM PAIRS OURS REFERENCE [COUNTER] [LABEL]}
PAIRS=${2:?}
OURS=${3:?}
REFERENCE=${4:?}
COUNTER=${5:-}
LABEL=${6:-$OURS}

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
spread() { sort -g | awk 'NR == 1 {lo = $1} {hi = $1} END {printf "[%.3g, %.3g]", lo, hi}'; }
# The benchmark's processor time in milliseconds, and the counter.
once() { # benchmark
    "$PROGRAM" --benchmark_filter="^$1/" --benchmark_format=json >"$WORK/run.json" 2>/dev/null
    awk -F': *' -v counter="\"$COUNTER\"" '
        /"cpu_time"/ {sub(/,$/, "", $2); t = $2 + 0}
        /"time_unit"/ {u = $2}
        $1 ~ counter && counter != "\"\"" {sub(/,$/, "", $2); c = sprintf("%.0f", $2)}
        END {
            if (u ~ /us/) t /= 1000; else if (u ~ /ns/) t /= 1e6; else if (u ~ /"s"/) t *= 1000
            print t, (c == "" ? "-" : c)
        }' "$WORK/run.json"
}

: >"$WORK/ours"
: >"$WORK/theirs"
: >"$WORK/ratio"
value=-
for ((i = 0; i < PAIRS; ++i)); do
    if ((i % 2 == 0)); then
        read -r ours value < <(once "$OURS")
        read -r theirs _ < <(once "$REFERENCE")
    else
        read -r theirs _ < <(once "$REFERENCE")
        read -r ours value < <(once "$OURS")
    fi
    echo "$ours" >>"$WORK/ours"
    echo "$theirs" >>"$WORK/theirs"
    echo "$ours $theirs" | awk '{print $1 / $2}' >>"$WORK/ratio"
done
printf '%-24s ratio %.3g %s  ours %.2f ms  reference %.2f ms%s\n' "$LABEL" "$(median <"$WORK/ratio")" \
    "$(spread <"$WORK/ratio")" "$(median <"$WORK/ours")" "$(median <"$WORK/theirs")" \
    "$([ -n "$COUNTER" ] && echo "  $COUNTER $value")"
