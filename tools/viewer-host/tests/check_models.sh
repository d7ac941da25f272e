#!/bin/bash
# Loads project fixtures through the collada plug-in of viewer-host and
# checks them against `assimp info`: a cube, a textured cube inside a ".kmz"
# archive with "textures.txt", and a skinned, animated model whose static
# geometry alone is converted. A second run answers from the disk cache,
# and the cache files loaded as ".zub" URLs give the same counts.
#
# zuopt (when given) optimizes every cache file the loader wrote.
#
#   check_models.sh VIEWER_HOST DATA_DIR WORK_DIR [ZUOPT]
set -u
host=$1 data=$2 work=$3 zuopt=${4:-}
rm -rf "$work"
mkdir -p "$work/archive"
fail() { echo "FAIL: $*"; exit 1; }

# The archive: a zip of the model, its dictionary and its image.
python3 - "$data/textured" "$work/textured.kmz" <<'PY' || fail "cannot make the archive"
import os, sys, zipfile
src, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(out, "w") as z:
    for root, _, files in os.walk(src):
        for f in sorted(files):
            path = os.path.join(root, f)
            z.write(path, os.path.relpath(path, src))
PY

# Triangles assimp reads in meshes without bones (the static geometry).
static_faces() {
    assimp info "$1" | awk -F'[][/|]' '/^ +[0-9]+ \(.*\): \[/ { if ($3 + 0 == 0) sum += $4 } END { print sum + 0 }'
}
all_faces() { assimp info "$1" | awk '/^Faces:/ { print $2 }'; }

run() {
    local out=$1
    shift
    "$host" --settings "$work/user.ini" --frames 0 "$@" > "$out" 2>&1 || { cat "$out"; fail "viewer-host $*"; }
}
# A run some of whose loads fail: it exits 1.
run_failing() {
    local out=$1
    shift
    "$host" --settings "$work/user.ini" --frames 0 "$@" > "$out" 2>&1
    local status=$?
    [ "$status" -eq 1 ] || { cat "$out"; fail "viewer-host $* exits $status"; }
}
summary() { grep "^summary target $2 " "$1" | sed 's/.*: //'; }
expect_line() { grep -qF -- "$2" "$1" || { cat "$1"; fail "no line \"$2\" in $1"; }; }

cube=$data/cube.dae
textured=$work/textured.kmz/doc.dae
skinned=$data/skinned.dae
cube_faces=$(all_faces "$cube")
textured_faces=$(all_faces "$data/textured/doc.dae")
skinned_static=$(static_faces "$skinned")
skinned_all=$(all_faces "$skinned")
[ "$skinned_static" -lt "$skinned_all" ] || fail "the skinned fixture has no skinned mesh"
echo "assimp: cube $cube_faces, textured $textured_faces, skinned $skinned_all ($skinned_static static)"

# First run: converted on the worker, written to the disk cache.
run "$work/first.txt" --cache "$work/cache" --load "$cube" --load "$textured" --load "$skinned"
cat "$work/first.txt"
for url in "$cube" "$textured" "$skinned"; do expect_line "$work/first.txt" "finished $url"; done
summary "$work/first.txt" 1 | grep -q "triangles $cube_faces, textures 0$" || fail "cube counts"
summary "$work/first.txt" 2 | grep -q "triangles $textured_faces, textures 1$" || fail "textured counts"
summary "$work/first.txt" 3 | grep -q "triangles $skinned_static, " || fail "skinned static counts"
summary "$work/first.txt" 3 | grep -qv "nodes 1," || fail "skinned nodes"
expect_line "$work/first.txt" "bound texture $work/textured.kmz/images/wall.png"
expect_line "$work/first.txt" "disk cache hits 0"
cached=$(ls "$work"/cache/models/*.zub 2> /dev/null | wc -l)
[ "$cached" -eq 3 ] || fail "the disk cache holds $cached files, not 3"

# Second run: the same URLs from the disk cache.
run "$work/second.txt" --cache "$work/cache" --load "$cube" --load "$textured" --load "$skinned"
expect_line "$work/second.txt" "disk cache hits 3"
for i in 1 2 3; do
    [ "$(summary "$work/first.txt" $i)" = "$(summary "$work/second.txt" $i)" ] || fail "target $i differs from the disk cache"
done

# The cache files themselves, loaded as ".zub" URLs.
zubs=()
for f in "$work"/cache/models/*.zub; do zubs+=(--load "$f"); done
run "$work/third.txt" --cache "$work/other-cache" "${zubs[@]}"
counts() { grep "^summary" "$1" | sed 's/.*triangles/triangles/' | sort; }
[ "$(counts "$work/first.txt")" = "$(counts "$work/third.txt")" ] || { cat "$work/third.txt"; fail "ZUB counts differ"; }

# What the loader writes, the optimizer reads (the textured model's file
# holds the host's texture attribute).
if [ -n "$zuopt" ]; then
    printf '[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuRepairHierarchy\n' > "$work/repair.ini"
    for f in "$work"/cache/models/*.zub; do
        "$zuopt" "$work/repair.ini" "$f" "$work/optimized.zub" > "$work/zuopt.txt" 2>&1 ||
            { cat "$work/zuopt.txt"; fail "zuopt cannot optimize $f"; }
    done
fi

# The notices say what happened to which file: a texture file that is not
# there, an archive named without its model, a damaged ZUB file (the
# reader's reason), a COLLADA archive, a primitive that is not converted;
# no notice spreads over lines.
mkdir -p "$work/no-images"
cp "$data/textured/doc.dae" "$work/no-images/doc.dae"
python3 - "$(ls "$work"/cache/models/*.zub | head -1)" "$work/damaged.zub" "$cube" "$work/model.zae" "$work/polylist.dae" <<'PY' || fail "cannot make the damaged files"
import sys, zipfile
zub, damaged, cube, zae, polylist = sys.argv[1:]
data = bytearray(open(zub, "rb").read())
data[len(data) // 2] ^= 0x5A
open(damaged, "wb").write(bytes(data))
with zipfile.ZipFile(zae, "w") as z:
    z.write(cube, "doc.dae")
text = open(cube).read()
open(polylist, "w").write(text.replace("<triangles ", "<polylist ").replace("</triangles>", "</polylist>"))
PY
run_failing "$work/notices.txt" --cache "$work/notices-cache" --load "$work/no-images/doc.dae" \
    --load "$work/textured.kmz" --load "$work/damaged.zub" --load "$work/model.zae" --load "$work/polylist.dae"
cat "$work/notices.txt"
for url in "$work/textured.kmz" "$work/damaged.zub" "$work/model.zae"; do expect_line "$work/notices.txt" "failed $url"; done
grep -qxF "failed $work/polylist.dae" "$work/notices.txt" && fail "a load drawn in part counts as failed"
expect_line "$work/notices.txt" "warning $work/no-images/doc.dae: The texture $work/no-images/original/wall.png cannot be read: it is not there; the model is drawn without it."
expect_line "$work/notices.txt" "error $work/textured.kmz: Could not read file: $work/textured.kmz is an archive; name the model inside it, as in $work/textured.kmz/doc.dae."
expect_line "$work/notices.txt" "error $work/damaged.zub: Could not understand file: the file is damaged (checksum)."
expect_line "$work/notices.txt" "error $work/model.zae: Could not understand file: $work/model.zae is a COLLADA archive (.zae), a format that is not read."
expect_line "$work/notices.txt" "warning $work/polylist.dae: COLLADA Primitive type <polylist> is not supported, and will not be drawn."
for f in "$work"/first.txt "$work"/notices.txt; do
    grep -q '^$' "$f" && fail "blank lines in $f"
    grep -q ' code [0-9]' "$f" && fail "notices by number in $f"
done

# A cube used at two places counts at each place: twice one cube's nodes,
# geometries and triangles.
run "$work/shared.txt" --cache "$work/shared-cache" --load "$data/shared-cube.dae"
cube_nodes=$(summary "$work/first.txt" 1 | sed 's/^nodes \([0-9]*\),.*/\1/')
summary "$work/shared.txt" 1 | grep -qx "nodes $((2 * cube_nodes)), geometries 2, triangles $((2 * cube_faces)), textures 0" ||
    { cat "$work/shared.txt"; fail "shared cube counts"; }

# Canceled at once: every load still ends.
run "$work/canceled.txt" --cache "$work/cancel-cache" --cancel-after 0 --load "$cube" --load "$skinned"
expect_line "$work/canceled.txt" "canceling at frame 0"
grep -q "still running" "$work/canceled.txt" && fail "loads did not end after the cancel"
echo "models checked"
