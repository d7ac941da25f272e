#!/usr/bin/env bash
# Small hostile models against the one budget of a model load: each is
# loaded once by viewer-host (a fresh disk cache, under /usr/bin/time and a
# timeout) and its wall seconds, peak resident memory and the line that
# answers it (the refusal, or the summary of what was drawn) are printed;
# then zuopt, with the statistics on, runs on every disk cache file the
# loads wrote and on the two image tables of 2, and its seconds, peak memory,
# status and first error are printed.
#  1. bindings:      3,000 instances of one 20,000-triangle geometry, each
#                    binding the same material with another vertex input
#                    (the geometry has no texture coordinates), in a .kmz;
#     materials:     the same with 300 instances each binding a material of
#                    its own (each builds the geometry again);
#  2. images:        a ZUB file whose external image table names one 8000 x
#                    8000 PNG twelve times; images-apart: twelve copies of it;
#  3. chain-K:       main.dae instancing lib.dae#L0, a chain of K library
#                    nodes each using the next twice (K = 40 and 64);
#  4. flat:          1,000,000 plain nodes in a .kmz.
#   bench/model-loader/load-budget.sh BUILD_DIR [TIMEOUT_S]
# BUILD_DIR is a Release build holding viewer-host and zuopt.
set -euo pipefail

BUILD=$(cd "${1:?usage: load-budget.sh BUILD_DIR [TIMEOUT_S]}" && pwd)
LIMIT=${2:-120}
HOST=$BUILD/viewer-host/viewer-host
ZUOPT=$BUILD/bin/zuopt
GEN=$BUILD/bin/collada-gen
for p in "$HOST" "$ZUOPT" "$GEN"; do [ -x "$p" ] || { echo "load-budget: $p not built" >&2; exit 2; }; done

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/caches"

python3 - "$WORK" <<'PY'
import os, struct, sys, zipfile, zlib
work = sys.argv[1]
head = ('<?xml version="1.0"?>\n<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">'
        '<asset><up_axis>Z_UP</up_axis></asset>\n')
scene = '<scene><instance_visual_scene url="#s"/></scene></COLLADA>\n'
def kmz(path, doc):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("doc.dae", doc)
def grid(triangles):
    side = int((triangles / 2) ** 0.5) + 1
    pos = " ".join(f"{x} {y} 0" for y in range(side + 1) for x in range(side + 1))
    idx = []
    for t in range(triangles):
        y, x = divmod(t // 2 % (side * side), side)
        a = y * (side + 1) + x
        idx += [a, a + 1, a + side + 2] if t % 2 == 0 else [a, a + side + 2, a + side + 1]
    n = (side + 1) ** 2
    return (f'<library_geometries><geometry id="g"><mesh><source id="p"><float_array id="pa" count="{3 * n}">{pos}'
            f'</float_array><technique_common><accessor source="#pa" count="{n}" stride="3"/></technique_common>'
            f'</source><vertices id="v"><input semantic="POSITION" source="#p"/></vertices><triangles material="m" '
            f'count="{triangles}"><input semantic="VERTEX" source="#v" offset="0"/><p>{" ".join(map(str, idx))}</p>'
            f'</triangles></mesh></geometry></library_geometries>\n')
def bindings(instances, materials):
    fx = "".join(f'<effect id="fx{i}"><profile_COMMON><technique sid="t"><phong><diffuse><color>1 0 0 1</color>'
                 f'</diffuse></phong></technique></profile_COMMON></effect>' for i in range(materials))
    mats = "".join(f'<material id="mat{i}"><instance_effect url="#fx{i}"/></material>' for i in range(materials))
    nodes = "".join(f'<node><instance_geometry url="#g"><bind_material><technique_common><instance_material '
                    f'symbol="m" target="#mat{i % materials}"><bind_vertex_input semantic="uv{i}" '
                    f'input_semantic="TEXCOORD" input_set="{i}"/></instance_material></technique_common>'
                    f'</bind_material></instance_geometry></node>\n' for i in range(instances))
    return (head + f"<library_effects>{fx}</library_effects><library_materials>{mats}</library_materials>" +
            grid(20000) + f'<library_visual_scenes><visual_scene id="s">{nodes}</visual_scene>'
            '</library_visual_scenes>' + scene)
kmz(f"{work}/bindings.kmz", bindings(3000, 1))
kmz(f"{work}/materials.kmz", bindings(300, 300))

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
side = 8000
z = zlib.compressobj(9)
data = b"".join(z.compress(b"\0" + b"\0" * (3 * side)) for _ in range(side)) + z.flush()
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)) +
       chunk(b"IDAT", data) + chunk(b"IEND", b""))
def string(b): return struct.pack("<I", len(b)) + b
def zub(path, names):
    body = b"ZUB\x1a" + struct.pack("<III", 1, 0, 0) + struct.pack("<I", len(names))
    body += b"".join(string(b"") + string(n.encode()) for n in names) + struct.pack("<III", 0, 0, 0)
    open(path, "wb").write(body + struct.pack("<I", zlib.crc32(body)))
os.makedirs(f"{work}/images")
for i in range(12):
    open(f"{work}/images/big{i}.png", "wb").write(png)
zub(f"{work}/images/images.zub", ["big0.png"] * 12)
zub(f"{work}/images/images-apart.zub", [f"big{i}.png" for i in range(12)])

for k in (40, 64):
    os.makedirs(f"{work}/chain-{k}")
    open(f"{work}/chain-{k}/main.dae", "w").write(
        head + '<library_visual_scenes><visual_scene id="s"><node><instance_node url="lib.dae#L0"/></node>'
        '</visual_scene></library_visual_scenes>' + scene)
    nodes = "".join(f'<node id="L{i}">' + (f'<instance_node url="#L{i + 1}"/>' * 2 if i + 1 < k else "") + "</node>"
                    for i in range(k))
    open(f"{work}/chain-{k}/lib.dae", "w").write(head + f"<library_nodes>{nodes}</library_nodes></COLLADA>\n")
PY
"$GEN" --triangles 2 --nodes 1000000 -o "$WORK/flat.dae"
python3 -c "import sys, zipfile; zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED).write(sys.argv[2], 'doc.dae')" \
    "$WORK/flat.kmz" "$WORK/flat.dae"
rm "$WORK/flat.dae"

echo "viewer-host --load, a fresh disk cache each; load: $(cut -d' ' -f1-3 /proc/loadavg)"
# "seconds MiB" of the last command /usr/bin/time measured.
measured() { tail -n 1 "$WORK/time" | awk '{printf "%6.1f s %6.0f MiB", $1, $2 / 1024}'; }
run() { # name folder url
    local name=$1 folder=$2 url=$3 cache="$WORK/caches/$1" answer
    (cd "$folder" && QT_QPA_PLATFORM=offscreen /usr/bin/time -f '%e %M' -o "$WORK/time" \
        timeout "$LIMIT" "$HOST" --settings "$WORK/user.ini" --cache "$cache" --load "$url" >"$WORK/out" 2>&1) || true
    answer=$(grep -m1 -E '^(error|summary)' "$WORK/out" | cut -c1-230 || true)
    printf '%-13s %9s bytes  %s  %s\n' "$name" "$(stat -c %s "$folder/${url%%/doc.dae}")" "$(measured)" "$answer"
}
run bindings "$WORK" bindings.kmz/doc.dae
run materials "$WORK" materials.kmz/doc.dae
run images "$WORK/images" images.zub
run images-apart "$WORK/images" images-apart.zub
run chain-40 "$WORK/chain-40" main.dae
run chain-64 "$WORK/chain-64" main.dae
run flat "$WORK" flat.kmz/doc.dae

printf '[OPTIMIZE]\nstats = true\n' >"$WORK/settings.ini"
printf '[OPTIMIZE]\noptimizationCount = 1\nverbose = true\nstats = true\n[OPTIMIZATION1]\nname = zuRepairHierarchy\n' \
    >"$WORK/script.ini"
optimize() { # name file
    local status=0 answer
    /usr/bin/time -f '%e %M' -o "$WORK/time" timeout "$LIMIT" "$ZUOPT" --settings "$WORK/settings.ini" \
        "$WORK/script.ini" "$2" "$WORK/out.zub" >"$WORK/out" 2>&1 || status=$?
    [ "$status" = 124 ] && status="124, still running after $LIMIT s"
    answer=$(grep -m1 -E '^Error' "$WORK/out" | cut -c1-200 || true)
    printf '%-13s %s  status %s  %s\n' "$1" "$(measured)" "$status" "$answer"
}
echo "zuopt with the statistics on, on the image tables:"
optimize images "$WORK/images/images.zub"
optimize images-apart "$WORK/images/images-apart.zub"
echo "zuopt with the statistics on, on each disk cache file the loads wrote:"
found=0
for file in "$WORK"/caches/*/models/*.zub; do
    [ -e "$file" ] || continue
    found=1
    optimize "$(basename "$(dirname "$(dirname "$file")")")" "$file"
done
[ "$found" = 1 ] || echo "  (none written)"
