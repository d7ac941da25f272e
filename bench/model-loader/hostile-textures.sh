#!/usr/bin/env bash
# The memory a small hostile download makes the model loader take: a
# ".kmz" archive of a COLLADA document binding COUNT different SIDE x SIDE
# RGBA PNGs of one colour each (by default eight of 8000 x 8000, each just
# under the 256 MiB an image may decode to; the archive is a few kilobytes).
# viewer-host loads it once under `ulimit -v` (LIMIT_KB, default 6000000)
# and /usr/bin/time; prints the archive's size, the warnings, the peak
# resident memory and the disk cache files the load left.
#   bench/model-loader/hostile-textures.sh BUILD_DIR [SIDE] [COUNT]
set -euo pipefail

BUILD=${1:?usage: hostile-textures.sh BUILD_DIR [SIDE] [COUNT]}
SIDE=${2:-8000}
COUNT=${3:-8}
LIMIT_KB=${LIMIT_KB:-6000000}
HOST=$BUILD/viewer-host/viewer-host

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

python3 - "$WORK/hostile.kmz" "$SIDE" "$COUNT" <<'PY'
import struct, sys, zipfile, zlib
out, side, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
def png(rgba):
    row = b"\0" + bytes(rgba) * side
    z = zlib.compressobj(9)
    data = b"".join(z.compress(row) for _ in range(side)) + z.flush()
    header = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b"")
each = range(count)
images = "".join(f'<image id="i{i}"><init_from>t{i}.png</init_from></image>' for i in each)
effects = "".join(f'<effect id="f{i}"><profile_COMMON><technique sid="t"><lambert><diffuse><texture texture="i{i}" '
                  f'texcoord="UV"/></diffuse></lambert></technique></profile_COMMON></effect>' for i in each)
materials = "".join(f'<material id="m{i}"><instance_effect url="#f{i}"/></material>' for i in each)
triangles = "".join(f'<triangles count="1" material="s{i}"><input semantic="VERTEX" source="#v" offset="0"/>'
                    f'<input semantic="TEXCOORD" source="#uv" offset="0" set="0"/><p>0 1 2</p></triangles>' for i in each)
bindings = "".join(f'<instance_material symbol="s{i}" target="#m{i}"/>' for i in each)
doc = f'''<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><created>2026-01-01T00:00:00</created><modified>2026-01-01T00:00:00</modified></asset>
<library_images>{images}</library_images><library_effects>{effects}</library_effects>
<library_materials>{materials}</library_materials>
<library_geometries><geometry id="g"><mesh>
<source id="pos"><float_array id="pa" count="9">0 0 0 1 0 0 0 1 0</float_array><technique_common><accessor source="#pa" count="3" stride="3"/></technique_common></source>
<source id="uv"><float_array id="ua" count="6">0 0 1 0 0 1</float_array><technique_common><accessor source="#ua" count="3" stride="2"/></technique_common></source>
<vertices id="v"><input semantic="POSITION" source="#pos"/></vertices>{triangles}</mesh></geometry></library_geometries>
<library_visual_scenes><visual_scene id="vs"><node id="n"><instance_geometry url="#g"><bind_material><technique_common>{bindings}</technique_common></bind_material></instance_geometry></node></visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#vs"/></scene></COLLADA>
'''
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    z.writestr("doc.dae", doc)
    for i in each:
        z.writestr(f"t{i}.png", png((i * 30 % 256, 255 - i * 30 % 256, 128, 255)))
PY
echo "archive: $(stat -c %s "$WORK/hostile.kmz") bytes, $COUNT PNGs of $SIDE x $SIDE RGBA"

status=0
(
    ulimit -v "$LIMIT_KB"
    QT_QPA_PLATFORM=offscreen /usr/bin/time -v "$HOST" --settings "$WORK/user.ini" --cache "$WORK/cache" \
        --frames 0 --load "$WORK/hostile.kmz/doc.dae" >"$WORK/out.txt" 2>"$WORK/time.txt"
) || status=$?
grep -E '^(warning|error|summary|finished|canceled)' "$WORK/out.txt" | sed "s|$WORK/||g" || true
echo "exit status: $status"
awk -F': ' '/Maximum resident set size/ {printf "peak resident memory: %.0f MiB\n", $2 / 1024}' "$WORK/time.txt"
files=$(find "$WORK/cache" -name '*.zub' -printf '%s\n' 2>/dev/null | sort -n)
if [ -n "$files" ]; then
    echo "disk cache files (bytes):" $files
else
    echo "disk cache files: none"
fi
