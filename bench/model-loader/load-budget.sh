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
#                    its own (each builds the geometry again); materials-1000:
#                    1,000 such instances and materials;
#  2. images:        a ZUB file whose external image table names one 8000 x
#                    8000 PNG twelve times; images-apart: twelve copies of it;
#     texture-8000:  a document of one triangle textured by that PNG;
#     resize-45:     zuopt's zuResizeImage with factors 45 on the disk cache
#                    file of a triangle textured by a 512 x 512 PNG (23,040 x
#                    23,040 pixels asked for);
#  3. chain-K:       main.dae instancing lib.dae#L0, a chain of K library
#                    nodes each using the next twice (K = 40 and 64);
#  4. flat:          1,000,000 plain nodes in a .kmz;
#  5. one_160000:    one free-form element (an extra's technique) of 160,000
#                    attributes, in a .kmz; any_20000_1000: 20,000 such
#                    elements of 1,000 attributes each;
#  6. lattice:       62 small ZUB files in 31 levels, each file naming both
#                    files of the next level (2^32 places; made from the
#                    templates in data/, whose external tables are rewritten);
#  7. web-missing:   a .kmz on a local web server (python3 -m http.server)
#                    whose document names 200 textures that are not there:
#                    the requests for the archive are counted.
#  8. decoders:      one triangle textured by a 9000 x 9000 progressive
#                    JPEG (as .jpeg), a baseline one and an 8000 x 8000
#                    run-length TGA (made with cjpeg and here); jpeg-zub: a
#                    ZUB file naming the progressive JPEG in its external table.
# Each load runs again with maxModelMiB = 256 (a copy of the viewer host's
# folder): a refused load's peak must stay within the bound and 64 MiB; so
# must zuopt's runs within maxModelMiB = 256 of the decoders' ZUB file, of
# zuConvertImage to rgba_8888_32 of a 16384 x 16384 DXT1 image (made by
# zuopt from the 512 x 512 texture), of zuSpatialPartition (depth 40,
# minTriangles 0, split) on the disk cache file of a million triangles, and
# of zuCreateLod reading that file as each of 64 levels.
# Then the cancel: the flat models of 300,000 nodes and a million triangles,
# and a triangle textured by two 9000 x 9000 progressive JPEG files,
# canceled at several frames (--cancel-after), with the seconds from the
# cancel to the load's end.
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
kmz(f"{work}/materials-1000.kmz", bindings(1000, 1000))

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
def gray_png(side):
    z = zlib.compressobj(9)
    data = b"".join(z.compress(b"\0" + bytes([y % 251]) * (3 * side)) for y in range(side)) + z.flush()
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", data) + chunk(b"IEND", b""))
png = gray_png(8000)
# One triangle whose material takes its diffuse colour from the image file `image`.
def textured(image):
    return (head + f'<library_images><image id="i"><init_from>{image}</init_from></image></library_images>'
            '<library_effects><effect id="fx"><profile_COMMON><newparam sid="s"><surface type="2D"><init_from>i'
            '</init_from></surface></newparam><newparam sid="t"><sampler2D><source>s</source></sampler2D>'
            '</newparam><technique sid="c"><phong><diffuse><texture texture="t" texcoord="uv"/></diffuse>'
            '</phong></technique></profile_COMMON></effect></library_effects><library_materials><material id="m">'
            '<instance_effect url="#fx"/></material></library_materials><library_geometries><geometry id="g"><mesh>'
            '<source id="p"><float_array id="pa" count="9">0 0 0 1 0 0 0 1 0</float_array><technique_common>'
            '<accessor source="#pa" count="3" stride="3"/></technique_common></source><source id="u"><float_array '
            'id="ua" count="6">0 0 1 0 0 1</float_array><technique_common><accessor source="#ua" count="3" '
            'stride="2"/></technique_common></source><vertices id="v"><input semantic="POSITION" source="#p"/>'
            '</vertices><triangles material="mm" count="1"><input semantic="VERTEX" source="#v" offset="0"/><input '
            'semantic="TEXCOORD" source="#u" offset="0" set="0"/><p>0 1 2</p></triangles></mesh></geometry>'
            '</library_geometries><library_visual_scenes><visual_scene id="s"><node><instance_geometry url="#g">'
            '<bind_material><technique_common><instance_material symbol="mm" target="#m"/></technique_common>'
            '</bind_material></instance_geometry></node></visual_scene></library_visual_scenes>' + scene)
for name, side in (("texture-8000", 8000), ("texture-512", 512)):
    os.makedirs(f"{work}/{name}")
    open(f"{work}/{name}/image.png", "wb").write(png if side == 8000 else gray_png(side))
    open(f"{work}/{name}/doc.dae", "w").write(textured("image.png"))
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
"$GEN" --triangles 2 --nodes 300000 -o "$WORK/nodes300k.dae"
"$GEN" --triangles 1000000 --normals --uv --up Y_UP -o "$WORK/tri1m.dae"

# The decoders' images: 9000 x 9000 JPEG files of a smooth picture (cjpeg, progressive and
# baseline), an 8000 x 8000 run-length TGA; each textures one triangle, and a ZUB file names the
# progressive one in its external table.
command -v cjpeg >/dev/null || { echo "load-budget: cjpeg (libjpeg-turbo-progs) not installed" >&2; exit 2; }
mkdir -p "$WORK/decoders"
python3 - "$WORK/decoders" <<'PY'
import struct, sys, zlib
work = sys.argv[1]
side = 9000
with open(f"{work}/picture.ppm", "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (side, side))
    row = bytearray(3 * side)
    row[0::3] = bytes(x * 255 // side for x in range(side))
    # A fine pattern in blue, so that the file is about a megabyte.
    blues = [bytes((x ^ (k * 37)) & 0x3F for x in range(side)) for k in range(64)]
    for y in range(side):
        row[1::3] = bytes([y * 255 // side]) * side
        row[2::3] = blues[y % 64]
        f.write(row)
tga = 8000
with open(f"{work}/picture.tga", "wb") as f:
    f.write(struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, tga, tga, 24, 0))
    for y in range(tga):
        # Runs of 16 pixels of one colour.
        f.write(b"".join(bytes([0x8F, x & 0xFF, y & 0xFF, 0x40]) for x in range(tga // 16)))
def string(b): return struct.pack("<I", len(b)) + b
body = b"ZUB\x1a" + struct.pack("<III", 1, 0, 0) + struct.pack("<I", 1) + string(b"") + string(b"progressive.jpeg")
body += struct.pack("<III", 0, 0, 0)
open(f"{work}/jpeg.zub", "wb").write(body + struct.pack("<I", zlib.crc32(body)))
PY
cjpeg -quality 85 -progressive "$WORK/decoders/picture.ppm" >"$WORK/decoders/progressive.jpeg"
cp "$WORK/decoders/progressive.jpeg" "$WORK/decoders/second.jpeg"
cjpeg -quality 85 "$WORK/decoders/picture.ppm" >"$WORK/decoders/baseline.jpeg"
rm "$WORK/decoders/picture.ppm"
for image in progressive.jpeg baseline.jpeg picture.tga; do
    sed "s|image.png|$image|" "$WORK/texture-512/doc.dae" >"$WORK/decoders/${image%%.*}-${image##*.}.dae"
done
# Two textured triangles, each material taking one of the two progressive files.
sed -e 's|image.png|progressive.jpeg|' -e 's|</library_images>|<image id="i2"><init_from>second.jpeg</init_from></image></library_images>|' \
    -e 's|</library_effects>|<effect id="fx2"><profile_COMMON><newparam sid="s"><surface type="2D"><init_from>i2</init_from></surface></newparam><newparam sid="t"><sampler2D><source>s</source></sampler2D></newparam><technique sid="c"><phong><diffuse><texture texture="t" texcoord="uv"/></diffuse></phong></technique></profile_COMMON></effect></library_effects>|' \
    -e 's|</library_materials>|<material id="m2"><instance_effect url="#fx2"/></material></library_materials>|' \
    -e 's|</visual_scene>|<node><instance_geometry url="#g"><bind_material><technique_common><instance_material symbol="mm" target="#m2"/></technique_common></bind_material></instance_geometry></node></visual_scene>|' \
    "$WORK/texture-512/doc.dae" >"$WORK/decoders/two-progressive.dae"

python3 - "$WORK" "$(dirname "$0")/data" <<'PY'
import os, struct, sys, zipfile, zlib
work, data = sys.argv[1], sys.argv[2]
head = ('<?xml version="1.0"?>\n<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">'
        '<asset><up_axis>Z_UP</up_axis></asset>\n')
def kmz(path, doc, files=()):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("doc.dae", doc)
        for name, b in files: z.writestr(name, b)
def free_form(elements, attributes):
    one = "<big " + " ".join(f'a{i}="{i}"' for i in range(attributes)) + "/>"
    return (head + '<library_visual_scenes><visual_scene id="s"><node id="n"><extra><technique profile="x">' +
            one * elements + '</technique></extra></node></visual_scene></library_visual_scenes>'
            '<scene><instance_visual_scene url="#s"/></scene></COLLADA>\n')
kmz(f"{work}/one_160000.kmz", free_form(1, 160000))
kmz(f"{work}/any_20000_1000.kmz", free_form(20000, 1000))

# The lattice: the templates' external tables rewritten to name the next level's files.
def externals_rewritten(b, externals):
    p = 12
    def u32():
        nonlocal p
        p += 4
        return struct.unpack_from("<I", b, p - 4)[0]
    def skip_str():
        nonlocal p
        n = u32()
        p += n
    for _ in range(u32()):
        skip_str()
        for _ in range(u32()):
            skip_str()
            p += 9
    start = p
    assert u32() == len(externals)
    for _ in externals:
        skip_str()
        skip_str()
    s = lambda t: struct.pack("<I", len(t)) + t.encode()
    body = b[:start] + struct.pack("<I", len(externals)) + b"".join(s(i) + s(o) for i, o in externals) + b[p:-4]
    return body + struct.pack("<I", zlib.crc32(body))
level, leaf, scene = (open(f"{data}/lattice-{n}.zub", "rb").read() for n in ("level", "leaf", "scene"))
os.makedirs(f"{work}/lattice")
levels = 31
following = lambda k: [(f"L{k}_{j}.zub", "root") for j in (0, 1)]
for k in range(1, levels + 1):
    for j in (0, 1):
        open(f"{work}/lattice/L{k}_{j}.zub", "wb").write(
            leaf if k == levels else externals_rewritten(level, following(k + 1)))
open(f"{work}/lattice/scene.zub", "wb").write(externals_rewritten(scene, following(1)))

# A web archive whose document names 200 textures that are not in it.
images = "".join(f'<image id="i{i}"><init_from>missing{i}.png</init_from></image>' for i in range(200))
effects = "".join(f'<effect id="fx{i}"><profile_COMMON><newparam sid="s"><surface type="2D"><init_from>i{i}'
                  '</init_from></surface></newparam><newparam sid="t"><sampler2D><source>s</source></sampler2D>'
                  '</newparam><technique sid="c"><phong><diffuse><texture texture="t" texcoord="uv"/></diffuse>'
                  '</phong></technique></profile_COMMON></effect>' for i in range(200))
materials = "".join(f'<material id="m{i}"><instance_effect url="#fx{i}"/></material>' for i in range(200))
geometry = ('<geometry id="g"><mesh><source id="p"><float_array id="pa" count="9">0 0 0 1 0 0 0 1 0</float_array>'
            '<technique_common><accessor source="#pa" count="3" stride="3"/></technique_common></source>'
            '<source id="u"><float_array id="ua" count="6">0 0 1 0 0 1</float_array><technique_common>'
            '<accessor source="#ua" count="3" stride="2"/></technique_common></source><vertices id="v"><input '
            'semantic="POSITION" source="#p"/></vertices><triangles material="mm" count="1"><input semantic="VERTEX" '
            'source="#v" offset="0"/><input semantic="TEXCOORD" source="#u" offset="0" set="0"/><p>0 1 2</p>'
            '</triangles></mesh></geometry>')
nodes = "".join(f'<node><instance_geometry url="#g"><bind_material><technique_common><instance_material '
                f'symbol="mm" target="#m{i}"/></technique_common></bind_material></instance_geometry></node>'
                for i in range(200))
os.makedirs(f"{work}/web")
kmz(f"{work}/web/missing.kmz", head + f"<library_images>{images}</library_images><library_effects>{effects}"
    f"</library_effects><library_materials>{materials}</library_materials><library_geometries>{geometry}"
    f"</library_geometries><library_visual_scenes><visual_scene id=\"s\">{nodes}</visual_scene>"
    "</library_visual_scenes><scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>\n", [("pad.bin", os.urandom(1 << 20))])
PY

echo "viewer-host --load, a fresh disk cache each; load: $(cut -d' ' -f1-3 /proc/loadavg)"
# "seconds MiB" of the last command /usr/bin/time measured.
measured() { tail -n 1 "$WORK/time" | awk '{printf "%6.1f s %6.0f MiB", $1, $2 / 1024}'; }
run() { # name folder url
    local name=$1 folder=$2 url=$3 cache="$WORK/caches/$1${CACHE_SUFFIX:-}" answer
    (cd "$folder" && QT_QPA_PLATFORM=offscreen /usr/bin/time -f '%e %M' -o "$WORK/time" \
        timeout "$LIMIT" "$HOST" --settings "$WORK/user.ini" --cache "$cache" --load "$url" >"$WORK/out" 2>&1) || true
    answer=$(grep -m1 -E '^(error|summary)' "$WORK/out" | cut -c1-230 || true)
    printf '%-13s %9s bytes  %s  %s\n' "$name" "$(stat -c %s "$folder/${url%%/doc.dae}")" "$(measured)" "$answer"
}
run bindings "$WORK" bindings.kmz/doc.dae
run materials "$WORK" materials.kmz/doc.dae
run materials-1000 "$WORK" materials-1000.kmz/doc.dae
run images "$WORK/images" images.zub
run texture-8000 "$WORK/texture-8000" doc.dae
run texture-512 "$WORK/texture-512" doc.dae
run images-apart "$WORK/images" images-apart.zub
run chain-40 "$WORK/chain-40" main.dae
run chain-64 "$WORK/chain-64" main.dae
run flat "$WORK" flat.kmz/doc.dae
run one_160000 "$WORK" one_160000.kmz/doc.dae
run any_20000_1000 "$WORK" any_20000_1000.kmz/doc.dae
run lattice "$WORK/lattice" scene.zub

# The web archive, from a server on a free port that logs each request.
(cd "$WORK/web" && exec python3 -u -m http.server 0 --bind 127.0.0.1 >"$WORK/web.log" 2>&1) &
SERVER=$!
trap 'kill "$SERVER" 2>/dev/null; rm -rf "$WORK"' EXIT
for _ in $(seq 100); do grep -q "port" "$WORK/web.log" 2>/dev/null && break; sleep 0.1; done
PORT=$(grep -o 'port [0-9]*' "$WORK/web.log" | head -n 1 | cut -d' ' -f2)
(cd "$WORK" && QT_QPA_PLATFORM=offscreen /usr/bin/time -f '%e %M' -o "$WORK/time" timeout "$LIMIT" "$HOST" \
    --settings "$WORK/user.ini" --cache "$WORK/caches/web" --load "http://127.0.0.1:$PORT/missing.kmz/doc.dae" \
    >"$WORK/out" 2>&1) || true
printf '%-13s %9s bytes  %s  %s requests for the archive, %s warnings\n' web-missing "$(stat -c %s "$WORK/web/missing.kmz")" \
    "$(measured)" "$(grep -c 'GET /missing.kmz ' "$WORK/web.log" || true)" "$(grep -c '^warning' "$WORK/out" || true)"

# The same loads within a bound of 256 MiB: a refused load's peak stays within it and 64 MiB.
SMALL="$WORK/host-256"
cp -r "$(dirname "$HOST")" "$SMALL"
printf '\nmaxModelMiB = 256\n' >>"$SMALL/morvane/ImporterGlobalSettings.ini"
echo "viewer-host within maxModelMiB = 256 (a refused load's peak within 320 MiB):"
FULL_HOST=$HOST
HOST="$SMALL/$(basename "$FULL_HOST")"
CACHE_SUFFIX=-256
run materials "$WORK" materials.kmz/doc.dae
run materials-1000 "$WORK" materials-1000.kmz/doc.dae
run texture-8000 "$WORK/texture-8000" doc.dae
run flat "$WORK" flat.kmz/doc.dae
run one_160000 "$WORK" one_160000.kmz/doc.dae
run any_20000_1000 "$WORK" any_20000_1000.kmz/doc.dae
run lattice "$WORK/lattice" scene.zub
run nodes300k "$WORK" nodes300k.dae
run progressive "$WORK/decoders" progressive-jpeg.dae
run baseline "$WORK/decoders" baseline-jpeg.dae
run tga-8000 "$WORK/decoders" picture-tga.dae
HOST=$FULL_HOST
CACHE_SUFFIX=

echo "the cancel: seconds from --cancel-after's frame to the load's end"
cancel_at() { # model frame
    (cd "$WORK" && rm -rf "$WORK/caches/cancel" && QT_QPA_PLATFORM=offscreen timeout "$LIMIT" "$HOST" \
        --settings "$WORK/user.ini" --cache "$WORK/caches/cancel" --load "$1" --cancel-after "$2" 2>&1) |
        python3 -c '
import sys, time
canceled = None
for line in sys.stdin:
    now = time.monotonic()
    if line.startswith("canceling"): canceled = now
    elif canceled and line.startswith(("canceled", "finished", "error")):
        print("%.2f s (%s)" % (now - canceled, line.split()[0])); break
else: print("no cancel seen")'
}
for model in nodes300k.dae tri1m.dae flat.kmz/doc.dae decoders/two-progressive.dae; do
    printf '%-17s' "$model"
    for frame in 20 100 300 600 1200 2000; do printf ' %s: %s;' "$frame" "$(cancel_at "$model" "$frame")"; done
    echo
done

printf '[OPTIMIZE]\nstats = true\n' >"$WORK/settings.ini"
printf '[OPTIMIZE]\noptimizationCount = 1\nverbose = true\nstats = true\n[OPTIMIZATION1]\nname = zuRepairHierarchy\n' \
    >"$WORK/script.ini"
optimize() { # name file [script]
    local status=0 answer
    /usr/bin/time -f '%e %M' -o "$WORK/time" timeout "$LIMIT" "$ZUOPT" --settings "${SETTINGS:-$WORK/settings.ini}" \
        "${3:-$WORK/script.ini}" "$2" "$WORK/out.zub" >"$WORK/out" 2>&1 || status=$?
    [ "$status" = 124 ] && status="124, still running after $LIMIT s"
    answer=$(grep -m1 -E '^Error' "$WORK/out" | cut -c1-200 || true)
    printf '%-13s %s  status %s  %s\n' "$1" "$(measured)" "$status" "$answer"
}
printf '[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuResizeImage\nwidthHeightFactor = 45\n' \
    >"$WORK/resize.ini"
echo "zuopt's zuResizeImage with factors 45 on the 512 x 512 texture's disk cache file (bound 1024 MiB):"
for file in "$WORK"/caches/texture-512/models/*.zub; do
    [ -e "$file" ] && optimize resize-45 "$file" "$WORK/resize.ini"
done
# The decoders and the passes within maxModelMiB = 256: a refused run's peak within 320 MiB.
printf '[OPTIMIZE]\nmaxModelMiB = 256\n' >"$WORK/settings-256.ini"
printf '[OPTIMIZE]\nmaxModelMiB = 4096\n' >"$WORK/settings-4096.ini"
printf '[OPTIMIZE]\noptimizationCount = 2\n[OPTIMIZATION1]\nname = zuResizeImage\nwidthHeightFactor = 32\n[OPTIMIZATION2]\nname = zuConvertImage\nformat = dxt1\nconvertIfSmaller = false\n' \
    >"$WORK/to-dxt.ini"
printf '[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuConvertImage\nformat = rgba_8888_32\nconvertIfSmaller = false\n' \
    >"$WORK/from-dxt.ini"
printf '[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuSpatialPartition\ndepth = 40\nminTriangles = 0\nsplitGeometry = true\n' \
    >"$WORK/partition.ini"
(cd "$WORK" && QT_QPA_PLATFORM=offscreen timeout "$LIMIT" "$HOST" --settings "$WORK/user.ini" --cache "$WORK/caches/tri1m" \
    --load tri1m.dae >/dev/null 2>&1) || true
mkdir -p "$WORK/lod"
{
    printf '[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuCreateLod\nlodCount = 64\n'
    for i in $(seq 64); do printf 'directory%d = l%d\n' "$i" "$i"; done
} >"$WORK/lod64.ini"
for file in "$WORK"/caches/tri1m/models/*.zub; do
    [ -e "$file" ] || continue
    cp "$file" "$WORK/lod/in.zub"
    # Every level is the model itself, under the name zuCreateLod reads for its geometry.
    for i in $(seq 64); do mkdir -p "$WORK/lod/l$i" && ln -f "$file" "$WORK/lod/l$i/triangles_1000000.zub"; done
done
echo "zuopt within maxModelMiB = 256 (a refused run's peak within 320 MiB):"
SETTINGS="$WORK/settings-256.ini" optimize jpeg-zub "$WORK/decoders/jpeg.zub"
for file in "$WORK"/caches/texture-512/models/*.zub; do
    [ -e "$file" ] || continue
    SETTINGS="$WORK/settings-4096.ini" optimize make-dxt1 "$file" "$WORK/to-dxt.ini" >/dev/null
    cp "$WORK/out.zub" "$WORK/dxt1-16384.zub"
    SETTINGS="$WORK/settings-256.ini" optimize dxt1-16384 "$WORK/dxt1-16384.zub" "$WORK/from-dxt.ini"
done
if [ -e "$WORK/lod/in.zub" ]; then
    SETTINGS="$WORK/settings-256.ini" optimize partition "$WORK/lod/in.zub" "$WORK/partition.ini"
    SETTINGS="$WORK/settings-256.ini" optimize lod-64 "$WORK/lod/in.zub" "$WORK/lod64.ini"
fi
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
