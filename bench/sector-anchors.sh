#!/usr/bin/env bash
# Whole-process comparisons on the generated national demo data, side by side
# with outside programs, in alternating pairs within one run:
#  1. the map control: the census-sector layer read, classified, drawn and
#     written as PNG (maplt_draw) against the map server's map2img on the same
#     layer, classes and size: wall time and peak memory of each process;
#  2. the PNG encoding of the municipal map, ours against the map server's own
#     figure (its debug timing);
#  3. the sector paint, first paint and repaint (census_thematic_bench, one
#     fresh process a sample) against the in-process parts of the outside
#     programs: the map server's reading and drawing of the layer (its debug
#     timing) plus ogrinfo's scan of the table for the statistics (the scan's
#     process time less that of the same query on a one-row table).
#     The first paint is also timed with the level's opening (the layer read
#     and drawn in the level chooser), as the outside programs count reading
#     the shapes. The first paint's fresh anonymous memory is printed too:
#     the growth of its process's resident anonymous memory (RssAnon: pages
#     the kernel hands out zeroed; files mapped from the system's cache left
#     out) from before the paint to its peak, and that peak.
# Ratios are ours / outside, pair by pair; the median and the range
# [min, max] are printed with the machine's load.
#   bench/sector-anchors.sh BENCH_BUILD_DIR [PAIRS]
# BENCH_BUILD_DIR is a Release build with -DVIRDANTEX_BENCH=ON; map2img
# (mapserver-bin) and ogrinfo (gdal-bin) come from scripts/install-deps. The
# demo folder is written for the run (about a minute) unless
# VIRDANTEX_DEMO_FOLDER names one written before.
set -euo pipefail

BUILD=$(cd "${1:?usage: sector-anchors.sh BENCH_BUILD_DIR [PAIRS]}" && pwd)
PAIRS=${2:-5}
find_program() {
    local p
    p=$(find "$BUILD" -type f -name "$1" -perm -u+x | head -n 1)
    [ -n "$p" ] || { echo "sector-anchors: $1 not built in $BUILD" >&2; exit 2; }
    echo "$p"
}
DEMO_DATA=$(find_program demo-data)
DRAW=$(find_program maplt_draw)
PAINT=$(find_program census_thematic_bench)
for tool in map2img ogrinfo ogr2ogr; do
    command -v "$tool" >/dev/null || { echo "sector-anchors: $tool missing (scripts/install-deps)" >&2; exit 2; }
done

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# VIRDANTEX_DEMO_FOLDER: a folder written before by `demo-data FOLDER --setores`.
DEMO=${VIRDANTEX_DEMO_FOLDER:-$WORK/demo}
[ -d "$DEMO" ] || "$DEMO_DATA" "$DEMO" --setores >/dev/null
SECTORS="$DEMO/Base de Informaçoes/Setores Censitarios/Setores Brasil/setores_Setor"
MUNICIPAL="$DEMO/ini_municipio"
# The sector layer under a plain name (the map file's DATA takes no accents).
for ext in shp shx dbf; do
    ln -s "$SECTORS.$ext" "$WORK/setor.$ext"
    ln -s "$MUNICIPAL.$ext" "$WORK/municipio.$ext"
done
ogr2ogr -q -limit 1 "$WORK/one.shp" "$WORK/setor.shp"

# Class limits at the quintiles' places of an even split of the range.
read -r LOW HIGH < <(ogrinfo -q -sql 'SELECT MIN(v01) AS lo, MAX(v01) AS hi FROM setor' "$WORK/setor.dbf" |
    awk '/lo \(/ {lo=$NF} /hi \(/ {hi=$NF} END {print lo, hi}')
BREAKS=$(awk -v lo="$LOW" -v hi="$HIGH" 'BEGIN {
    for (i = 1; i <= 4; ++i) printf "%s%.0f", (i > 1 ? "," : ""), lo + (hi - lo) * i / 5 }')

# A map file: the layer in five classes from yellow to dark red with black
# outlines, white background, PNG of 1000x800 at the layer's extent.
write_mapfile() { # name layer
    local b1 b2 b3 b4
    IFS=, read -r b1 b2 b3 b4 <<<"$BREAKS"
    cat >"$WORK/$1.map" <<EOF
MAP
  SIZE 1000 800
  EXTENT $(ogrinfo -so -al "$WORK/$2.shp" | awk -F'[(), ]+' '/^Extent/ {print $2, $3, $5, $6}')
  IMAGECOLOR 255 255 255
  IMAGETYPE png
  CONFIG "MS_ERRORFILE" "stderr"
  LAYER
    NAME "layer"
    TYPE POLYGON
    STATUS DEFAULT
    DATA "$WORK/$2"
    CLASSITEM "v01"
    CLASS EXPRESSION ([v01] < $b1) STYLE COLOR 255 255 0 OUTLINECOLOR 0 0 0 END END
    CLASS EXPRESSION ([v01] >= $b1 AND [v01] < $b2) STYLE COLOR 223 191 0 OUTLINECOLOR 0 0 0 END END
    CLASS EXPRESSION ([v01] >= $b2 AND [v01] < $b3) STYLE COLOR 191 128 0 OUTLINECOLOR 0 0 0 END END
    CLASS EXPRESSION ([v01] >= $b3 AND [v01] < $b4) STYLE COLOR 160 64 0 OUTLINECOLOR 0 0 0 END END
    CLASS EXPRESSION ([v01] >= $b4) STYLE COLOR 128 0 0 OUTLINECOLOR 0 0 0 END END
  END
END
EOF
}
write_mapfile setor setor
write_mapfile municipio municipio

# "seconds peak-KiB" of one process.
timed() {
    /usr/bin/time -f '%e %M' -o "$WORK/time" "$@" >"$WORK/out" 2>"$WORK/err" ||
        { echo "sector-anchors: failed: $*" >&2; cat "$WORK/err" >&2; exit 1; }
    cat "$WORK/time"
}
# Seconds of a map2img step from its debug output ("msDrawMap(): Layer 0
# (layer), 0.123s"; "msSaveImage(f) total time: 0.012s").
map_step() { sed -n "s/.*$1.* \([0-9.]*\)s\$/\1/p" "$WORK/err" | head -n 1; }
ms() { awk -v s="$1" 'BEGIN {printf "%.1f", s * 1000}'; }
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
spread() { sort -g | awk 'NR == 1 {lo = $1} {hi = $1} END {printf "[%.3g, %.3g]", lo, hi}'; }
# The median of a file of ratios, with their range.
ratios() { printf '%.3g %s' "$(median <"$1")" "$(spread <"$1")"; }
paint_ms() { # benchmark-name
    VIRDANTEX_DEMO_FOLDER="$DEMO" "$PAINT" --benchmark_filter="$1" --benchmark_format=json \
        >"$WORK/paint.json" 2>/dev/null
    awk -F': *' '/"real_time"/ {sub(/,$/, "", $2); print $2 + 0; exit}' "$WORK/paint.json"
}
# A counter of the last paint_ms run.
paint_counter() { awk -F': *' -v name="\"$1\"" '$1 ~ name {sub(/,$/, "", $2); print $2 + 0; exit}' "$WORK/paint.json"; }
SQL_STATS='SELECT MIN(v01), MAX(v01), COUNT(v01), AVG(v01) FROM'

echo "load before: $(uptime)"
echo "sector layer: $(ogrinfo -so -al "$WORK/setor.shp" | awk '/Feature Count/ {print $3}') features, breaks $BREAKS"
: >"$WORK/r_draw" >"$WORK/r_mem" >"$WORK/r_png" >"$WORK/r_first" >"$WORK/r_open" >"$WORK/r_repaint"
: >"$WORK/fresh" >"$WORK/peak"
for ((i = 1; i <= PAIRS; ++i)); do
    read -r ours_s ours_kb < <(timed "$DRAW" "$WORK/setor.dbf" v01 "$BREAKS" "$WORK/ours.png")
    read -r ms_s ms_kb < <(timed map2img -m "$WORK/setor.map" -o "$WORK/theirs.png" -all_debug 2)
    ms_draw=$(map_step 'msDrawMap(): Layer 0')
    echo "$ours_s $ms_s" | awk '{print $1 / $2}' >>"$WORK/r_draw"
    echo "$ours_kb $ms_kb" | awk '{print $1 / $2}' >>"$WORK/r_mem"

    timed "$DRAW" "$WORK/municipio.dbf" v01 "$BREAKS" "$WORK/ours_m.png" >/dev/null
    ours_png=$(sed -n 's/.*encode \([0-9]*\) ms.*/\1/p' "$WORK/out")
    timed map2img -m "$WORK/municipio.map" -o "$WORK/theirs_m.png" -all_debug 2 >/dev/null
    ms_png=$(map_step 'msSaveImage')
    echo "$ours_png $ms_png" | awk '{print ($2 > 0) ? $1 / ($2 * 1000) : "nan"}' >>"$WORK/r_png"

    first=$(paint_ms NationalSectorVariableFirstPaint)
    fresh=$(paint_counter paint_fresh_MiB)
    peak=$(paint_counter process_anon_peak_MiB)
    echo "$fresh" >>"$WORK/fresh"
    echo "$peak" >>"$WORK/peak"
    read -r scan_s _ < <(timed ogrinfo -q -sql "$SQL_STATS setor" "$WORK/setor.dbf")
    read -r base_s _ < <(timed ogrinfo -q -sql "$SQL_STATS one" "$WORK/one.dbf")
    anchors=$(awk -v d="$ms_draw" -v s="$scan_s" -v b="$base_s" 'BEGIN {print (d + s - b) * 1000}')
    echo "$first $anchors" | awk '{print $1 / $2}' >>"$WORK/r_first"
    opened=$(paint_ms NationalSectorVariableOpenAndFirstPaint)
    echo "$opened $anchors" | awk '{print $1 / $2}' >>"$WORK/r_open"
    repaint=$(paint_ms NationalSectorVariableRepaint)
    echo "$repaint" >>"$WORK/r_repaint"

    printf 'pair %d (load %s): map %ss %dMiB vs map2img %ss %dMiB | PNG %sms vs %sms | first paint %sms (with the opening %sms) vs anchors %sms, fresh %.0fMiB (peak %.0fMiB) | repaint %sms\n' \
        "$i" "$(cut -d' ' -f1 /proc/loadavg)" "$ours_s" $((ours_kb / 1024)) "$ms_s" $((ms_kb / 1024)) \
        "$ours_png" "$(ms "$ms_png")" "$(printf '%.0f' "$first")" "$(printf '%.0f' "$opened")" \
        "$(printf '%.0f' "$anchors")" "$fresh" "$peak" "$(printf '%.0f' "$repaint")"
done
echo "load after: $(uptime)"
echo "median ratios (ours / outside, pair by pair):"
echo "  map control, sector level, whole process: $(ratios "$WORK/r_draw") (peak memory $(ratios "$WORK/r_mem"))"
echo "  municipal PNG encoding: $(ratios "$WORK/r_png")"
echo "  sector first paint / anchors' in-process parts: $(ratios "$WORK/r_first")"
echo "  sector first paint with the level's opening / anchors' in-process parts: $(ratios "$WORK/r_open")"
echo "  sector repaint: $(median <"$WORK/r_repaint") ms"
echo "  sector first paint's fresh anonymous memory: $(median <"$WORK/fresh") MiB (its process's peak $(median <"$WORK/peak") MiB)"
