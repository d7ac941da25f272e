#!/bin/bash
# The references of a model are taken from the model's own location, by the
# names written in it: models in folders whose names hold a blank, letters
# beyond ASCII, "#" and "%"; a texture whose name holds a blank; web models
# on a port of their own (a local HTTP server on a free port, stopped when
# the script ends, however it ends), whose textures and documents stay on
# that server and are never taken from the working folder; ZUB files whose
# external images (zuopt's zuImageExternal) are read from any working folder
# and over http, and the geometry files of zuExportGeometry likewise, in
# viewer-host and in zuopt. Files named like the model's own lie around the
# working folder, so that a reference resolved against it shows.
#
#   check_references.sh VIEWER_HOST ZUOPT DATA_DIR WORK_DIR
set -u
host=$1 zuopt=$2 data=$3 work=$4
rm -rf "$work"
mkdir -p "$work/site" "$work/run/inner"
fail() { echo "FAIL: $*"; exit 1; }

server=
stop_server() { [ -n "$server" ] && kill "$server" 2> /dev/null && wait "$server" 2> /dev/null; server=; }
trap stop_server EXIT

# The models: a textured cube whose texture is "./duckCM.png" beside it, in
# folders of odd names; a cube whose texture is "a b.png" beside "b.png";
# a model whose geometry is in another document, also inside an archive; a
# model naming a local file by a "file:" URL. Other images stand in the
# working folder and its parent under the names the models use.
python3 - "$data/textured" "$work" << 'PY' || fail "cannot make the models"
import os, shutil, sys
src, work = sys.argv[1:]
site = os.path.join(work, "site")
text = open(os.path.join(src, "doc.dae"), encoding="utf-8").read()
wall = os.path.join(src, "images", "wall.png")
def model(folder, name, reference, files):
    os.makedirs(os.path.join(site, folder), exist_ok=True)
    with open(os.path.join(site, folder, name), "w", encoding="utf-8") as f:
        f.write(text.replace("original/wall.png", reference))
    for file in files:
        shutil.copy(wall, os.path.join(site, folder, file))
for folder in ["one blank", "\u00fcn\u00ef", "plain"]:
    model(folder, "duck.dae", "./duckCM.png", ["duckCM.png"])
model("Modelos S\u00e3o Paulo", "pato #1 100%.dae", "./duckCM.png", ["duckCM.png"])
model("blank name", "doc.dae", "a b.png", ["a b.png", "b.png"])
model("local", "doc.dae", "file://" + os.path.join(work, "run", "inner", "duckCM.png"), [])
# Geometry in another document: main.dae takes the cube of lib.dae.
model("docs", "main.dae", "./duckCM.png", ["duckCM.png"])
path = os.path.join(site, "docs", "main.dae")
doc = open(path, encoding="utf-8").read()
start, end = doc.index("<library_geometries>"), doc.index("</library_geometries>") + len("</library_geometries>")
with open(os.path.join(site, "docs", "lib.dae"), "w", encoding="utf-8") as f:
    f.write(doc[:doc.index("<library_images>")] + doc[start:end] + "</COLLADA>\n")
with open(path, "w", encoding="utf-8") as f:
    f.write((doc[:start] + doc[end:]).replace('url="#cube"', 'url="lib.dae#cube"'))
# The same two documents and their texture inside an archive.
import zipfile
with zipfile.ZipFile(os.path.join(site, "models #1.kmz"), "w") as z:
    for name in ["main.dae", "lib.dae", "duckCM.png"]:
        z.write(os.path.join(site, "docs", name), "docs/" + name)
for decoy in ["run/duckCM.png", "run/inner/duckCM.png", "run/b.png", "run/inner/b.png"]:
    shutil.copy(wall, os.path.join(work, decoy))
PY

run() {
    local out=$1
    shift
    (cd "$work/run/inner" && QT_QPA_PLATFORM=offscreen "$host" --settings "$work/user.ini" --frames 0 "$@") > "$out" 2>&1 ||
        { cat "$out"; fail "viewer-host $*"; }
}
expect_line() { grep -qxF -- "$2" "$1" || { cat "$1"; fail "no line \"$2\" in $1"; }; }
never() { grep -qF -- "$2" "$1" && { cat "$1"; fail "\"$2\" in $1"; }; return 0; }
summary() { grep "^summary target $2 " "$1" | sed 's/.*: //'; }

site=$work/site
names=("one blank/duck.dae" "ünï/duck.dae" "Modelos São Paulo/pato #1 100%.dae" "plain/duck.dae")
folders=("one blank" "ünï" "Modelos São Paulo" "plain")

# Local models, loaded from a working folder beside the decoys.
loads=()
for name in "${names[@]}" "blank name/doc.dae" "docs/main.dae" "local/doc.dae" "models #1.kmz/docs/main.dae"; do
    loads+=(--load "$site/$name")
done
run "$work/local.txt" --cache "$work/local-cache" "${loads[@]}"
cat "$work/local.txt"
for folder in "${folders[@]}"; do expect_line "$work/local.txt" "bound texture $site/$folder/duckCM.png"; done
expect_line "$work/local.txt" "bound texture $site/blank name/a b.png"
for i in 1 2 3 4 5 6 8; do summary "$work/local.txt" $i | grep -q "triangles 12, textures 1$" || fail "local model $i"; done
expect_line "$work/local.txt" "bound texture $site/models #1.kmz/docs/duckCM.png"
expect_line "$work/local.txt" "warning $site/local/doc.dae: The texture reference file://$work/run/inner/duckCM.png is refused: it leaves the folder of the document that names it."
never "$work/local.txt" "bound texture $work/run"
never "$work/local.txt" "cannot be read"
never "$work/local.txt" "it is left out"

# The same models on a web server of a free port.
exec {port_fd}< <(exec python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$site" 2>&1)
server=$!
read -r -t 20 line <&$port_fd || fail "the web server did not start"
port=$(sed -n 's/.* port \([0-9]*\) .*/\1/p' <<< "$line")
[ -n "$port" ] || fail "no port in \"$line\""
cat <&$port_fd > /dev/null &
for _ in $(seq 100); do python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2> /dev/null && break; sleep 0.1; done
web=http://127.0.0.1:$port
escaped() { python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$1"; }

# A URL holds blanks and letters beyond ASCII as they are, but a "#" or "%"
# of a name escaped.
loads=()
for name in "${names[@]}" "blank name/doc.dae" "docs/main.dae" "local/doc.dae" "models #1.kmz/docs/main.dae"; do
    case $name in *'#'* | *%*) name=$(escaped "$name") ;; esac
    loads+=(--load "$web/$name")
done
run "$work/web.txt" --cache "$work/web-cache" "${loads[@]}"
cat "$work/web.txt"
for folder in "${folders[@]}"; do expect_line "$work/web.txt" "bound texture $web/$(escaped "$folder")/duckCM.png"; done
expect_line "$work/web.txt" "bound texture $web/blank%20name/a%20b.png"
for i in 1 2 3 4 5 6 8; do summary "$work/web.txt" $i | grep -q "triangles 12, textures 1$" || fail "web model $i"; done
expect_line "$work/web.txt" "bound texture $web/models%20%231.kmz/docs/duckCM.png"
expect_line "$work/web.txt" "warning $web/local/doc.dae: The texture reference file://$work/run/inner/duckCM.png is refused: it names a local file from a web document."
never "$work/web.txt" "bound texture $work/run"
never "$work/web.txt" "cannot be read"
never "$work/web.txt" "it is left out"

# A ZUB file whose images zuopt wrote beside it, in a folder of an odd name,
# read from another working folder and over http.
run "$work/cache.txt" --cache "$work/zub-cache" --load "$site/plain/duck.dae"
cached=$(ls "$work"/zub-cache/models/*.zub | head -1)
out="$site/zub out #1"
mkdir -p "$out/im ages"
printf '[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuImageExternal\nimageSubDirectory = im ages\n' > "$work/external.ini"
"$zuopt" "$work/external.ini" "$cached" "$out/scene.zub" > "$work/zuopt.txt" 2>&1 || { cat "$work/zuopt.txt"; fail "zuopt"; }
ls "$out/im ages/"*.png > /dev/null 2>&1 || fail "zuImageExternal wrote no image"
run "$work/zub.txt" --cache "$work/zub-cache-2" --load "$out/scene.zub" --load "$web/$(escaped "zub out #1")/scene.zub"
cat "$work/zub.txt"
for i in 1 2; do summary "$work/zub.txt" $i | grep -q "triangles 12, textures 1$" || fail "ZUB model $i"; done
never "$work/zub.txt" "error"

# The geometry of the converted model exported into files of its own (the
# nodes are named "triangles:...", after their elements): the export's
# output reads back from another working folder, over http, and in zuopt.
exported="$site/export #1"
mkdir -p "$exported/geo"
printf '[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuExportGeometry\nsubDirectory = geo\n' > "$work/export.ini"
"$zuopt" "$work/export.ini" "$cached" "$exported/scene.zub" > "$work/export.txt" 2>&1 || { cat "$work/export.txt"; fail "the export"; }
ls "$exported/geo/"*.zub > /dev/null 2>&1 || { cat "$work/export.txt"; fail "the export wrote no geometry file"; }
run "$work/exported.txt" --cache "$work/zub-cache-3" --load "$exported/scene.zub" --load "$web/$(escaped "export #1")/scene.zub"
cat "$work/exported.txt"
for i in 1 2; do summary "$work/exported.txt" $i | grep -q "triangles 12, textures 1$" || fail "exported model $i"; done
never "$work/exported.txt" "error"
printf '[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuRepairHierarchy\n' > "$work/repair.ini"
(cd "$work/run/inner" && "$zuopt" "$work/repair.ini" "$exported/scene.zub" "$work/repaired.zub") > "$work/repair.txt" 2>&1 ||
    { cat "$work/repair.txt"; fail "zuopt cannot read the export's output"; }
stop_server
echo "references checked"
