#!/bin/bash
# A model reaches only its own places, checked on what the loader really
# opens and fetches, with the hostile models of a walk:
# - local: a document inside escape.kmz naming "b.kmz/../decoy_beside.tga";
#   links in a model's folder ("link.tga -> ../decoy.tga", "ldir -> ..", a
#   link to the system's configuration folder /etc, a folder of documents
#   that is a link out, a ZUB file's image folder that is a link out): each
#   is refused with a message naming it, and nothing outside is read;
# - web (two HTTP servers of the test on free ports, each logging what it
#   hears): references to the other server ("http://host:port/...",
#   "//host:port/...", "\\host:port\...") and a redirect to it are refused,
#   and the other server hears nothing; a texture whose URL holds a query
#   ("duckCM.tga?x=1") loads; a password in the model's URL is sent to the
#   model's server only, and is never printed nor written into the disk
#   cache.
# Each load prints how long it took.
#
#   check_reference_bounds.sh VIEWER_HOST ZUOPT DATA_DIR WORK_DIR
set -u
host=$1 zuopt=$2 data=$3 work=$4
rm -rf "$work"
mkdir -p "$work/site" "$work/run"
fail() { echo "FAIL: $*"; exit 1; }

servers=()
stop_servers() {
    for pid in "${servers[@]}"; do kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null; done
    servers=()
}
trap stop_servers EXIT

# The models, each the textured cube of DATA_DIR/textured with its texture
# reference replaced, and the files they must not reach.
python3 - "$data/textured" "$work" << 'PY' || fail "cannot make the models"
import os, shutil, struct, sys, zipfile
src, work = sys.argv[1:]
site = os.path.join(work, "site")
text = open(os.path.join(src, "doc.dae"), encoding="utf-8").read()
wall = os.path.join(src, "images", "wall.png")
def tga(path):  # a 2 x 2 true-colour TGA: it has no signature, only its extension names it
    with open(path, "wb") as f:
        f.write(struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 2, 2, 24, 0x20) + b"\x40\x80\xc0" * 4)
def model(path, reference, document=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write((document or text).replace("original/wall.png", reference))
# escape.kmz: its document names a file beside the archive through another archive.
os.makedirs(os.path.join(site, "archives"))
tga(os.path.join(site, "archives", "decoy_beside.tga"))
with zipfile.ZipFile(os.path.join(site, "archives", "escape.kmz"), "w") as z:
    z.writestr("doc.dae", text.replace("original/wall.png", "b.kmz/../decoy_beside.tga"))
# Links in a model's folder.
links = os.path.join(site, "links")
tga(os.path.join(site, "decoy.tga"))
model(os.path.join(links, "file.dae"), "link.tga")
model(os.path.join(links, "up.dae"), "ldir/decoy.tga")
model(os.path.join(links, "system.dae"), "etc/passwd")
model(os.path.join(links, "inside.dae"), "same.tga")
tga(os.path.join(links, "real.tga"))
os.symlink("../decoy.tga", os.path.join(links, "link.tga"))
os.symlink("..", os.path.join(links, "ldir"))
os.symlink("/etc", os.path.join(links, "etc"))
os.symlink("real.tga", os.path.join(links, "same.tga"))
# A document whose geometry is in a document of a linked folder outside.
outside = os.path.join(work, "outside")
os.makedirs(outside)
start, end = text.index("<library_geometries>"), text.index("</library_geometries>") + len("</library_geometries>")
with open(os.path.join(outside, "lib.dae"), "w", encoding="utf-8") as f:
    f.write(text[:text.index("<library_images>")] + text[start:end] + "</COLLADA>\n")
os.symlink(outside, os.path.join(links, "docs"))
model(os.path.join(links, "geometry.dae"), "real.tga",
      (text[:start] + text[end:]).replace('url="#cube"', 'url="docs/lib.dae#cube"'))
# The web models.
web = os.path.join(site, "web")
os.makedirs(web)
shutil.copy(wall, os.path.join(web, "duckCM.png"))
tga(os.path.join(web, "duckCM.tga"))
model(os.path.join(web, "query.dae"), "duckCM.tga?x=1")
model(os.path.join(web, "redirect.dae"), "redirect.png")
model(os.path.join(web, "password.dae"), "duckCM.png")
PY

# run OUT [--fails] ARGS...: viewer-host, which exits 0 (or, with --fails, 1:
# a load failed) and prints how long it took.
run() {
    local out=$1 expected=0
    shift
    [ "$1" = --fails ] && { expected=1; shift; }
    local started=$(date +%s.%N)
    (cd "$work/run" && QT_QPA_PLATFORM=offscreen timeout 120 "$host" --settings "$work/user.ini" --frames 0 "$@") > "$out" 2>&1
    local status=$?
    [ $status -eq $expected ] || { cat "$out"; fail "viewer-host $* exited $status"; }
    echo "$(basename "$out" .txt): $(python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.2f} s')" "$started" "$(date +%s.%N)")"
}
expect_line() { grep -qxF -- "$2" "$1" || { cat "$1"; fail "no line \"$2\" in $1"; }; }
expect_text() { grep -qF -- "$2" "$1" || { cat "$1"; fail "no \"$2\" in $1"; }; }
never() { grep -qF -- "$2" "$1" && { cat "$1"; fail "\"$2\" in $1"; }; return 0; }
summary() { grep "^summary target $2 " "$1" | sed 's/.*: //'; }
site=$work/site

# Local models.
run "$work/escape.txt" --cache "$work/cache-escape" --load "$site/archives/escape.kmz/doc.dae"
cat "$work/escape.txt"
expect_line "$work/escape.txt" "warning $site/archives/escape.kmz/doc.dae: The texture reference b.kmz/../decoy_beside.tga is refused: it leaves the archive it names."
never "$work/escape.txt" "bound texture"

through_link="leaves the folder of the document that names it through a link"
run "$work/links.txt" --cache "$work/cache-links" --load "$site/links/file.dae" --load "$site/links/up.dae" \
    --load "$site/links/system.dae" --load "$site/links/inside.dae" --load "$site/links/geometry.dae"
cat "$work/links.txt"
expect_line "$work/links.txt" "warning $site/links/file.dae: The texture reference link.tga is refused: it $through_link."
expect_line "$work/links.txt" "warning $site/links/up.dae: The texture reference ldir/decoy.tga is refused: it $through_link."
expect_line "$work/links.txt" "warning $site/links/system.dae: The texture reference etc/passwd is refused: it $through_link."
expect_line "$work/links.txt" "error $site/links/geometry.dae: The reference docs/lib.dae#cube in $site/links/geometry.dae is refused: it $through_link; it is left out."
expect_line "$work/links.txt" "bound texture $site/links/same.tga"
for i in 1 2 3; do summary "$work/links.txt" $i | grep -q "triangles 12, textures 0$" || fail "linked model $i"; done
summary "$work/links.txt" 4 | grep -q "triangles 12, textures 1$" || fail "a link inside the folder is followed"
summary "$work/links.txt" 5 | grep -q "triangles 0, textures 0$" || fail "a document through a link is not read"
for name in link.tga ldir etc docs; do never "$work/links.txt" "bound texture $site/links/$name"; done
never "$work/links.txt" "cannot load image"

# A ZUB file whose image folder, written by zuopt beside it, is a link out.
run "$work/to-zub.txt" --cache "$work/cache-zub" --load "$site/links/inside.dae"
cached=$(ls "$work"/cache-zub/models/*.zub | head -1)
zubout="$site/zub"
mkdir -p "$zubout/images"
printf '[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuImageExternal\nimageSubDirectory = images\n' > "$work/external.ini"
"$zuopt" "$work/external.ini" "$cached" "$zubout/scene.zub" > "$work/zuopt.txt" 2>&1 || { cat "$work/zuopt.txt"; fail "zuopt"; }
mv "$zubout/images" "$work/outside/images" && ln -s "$work/outside/images" "$zubout/images"
run "$work/zub.txt" --fails --cache "$work/cache-zub-2" --load "$zubout/scene.zub"
cat "$work/zub.txt"
expect_line "$work/zub.txt" "error $zubout/scene.zub: Could not understand file: external image \"images/same.png\" cannot be loaded: it $through_link."
never "$work/zub.txt" "finished"

# Two web servers on free ports; each logs "PORT PATH AUTHORIZATION" of every
# request it hears. A path ending in "redirect.png" is sent to the other server.
cat > "$work/server.py" << 'PY'
import http.server, os, sys
site, log, other = sys.argv[1], sys.argv[2], sys.argv[3]
class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=site, **k)
    def log_message(self, *a):
        pass
    def do_GET(self):
        with open(log, "a") as f:
            f.write(f"{self.server.server_port} {self.path} {self.headers.get('Authorization', '-')}\n")
        if self.path.endswith("redirect.png"):
            port = open(other).read().strip()
            self.send_response(302)
            self.send_header("Location", f"http://127.0.0.1:{port}/web/duckCM.png")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        super().do_GET()
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_port, flush=True)
server.serve_forever()
PY
start_server() { # NAME: starts a server, sets port_NAME
    exec {fd}< <(exec python3 -u "$work/server.py" "$site" "$work/heard.log" "$work/port-$2" 2>&1)
    servers+=($!)
    read -r -t 20 port <&$fd || fail "the web server $1 did not start"
    [[ $port =~ ^[0-9]+$ ]] || fail "no port from server $1: $port"
    echo "$port" > "$work/port-$1"
    printf -v "port_$1" '%s' "$port"
}
start_server a b
start_server b a
a=http://127.0.0.1:$port_a
b=http://127.0.0.1:$port_b
for i in $(seq 100); do python3 -c "import urllib.request; urllib.request.urlopen('$a/web/duckCM.png'); urllib.request.urlopen('$b/web/duckCM.png')" 2> /dev/null && break; sleep 0.1; done
: > "$work/heard.log"

python3 - "$data/textured/doc.dae" "$site/web" "$port_b" << 'PY' || fail "cannot make the models of other servers"
import os, sys
src, web, port = sys.argv[1:]
text = open(src, encoding="utf-8").read()
for name, reference in [("absolute", f"http://127.0.0.1:{port}/web/duckCM.png"),
                        ("network", f"//127.0.0.1:{port}/web/duckCM.png"),
                        ("backslashes", f"\\\\127.0.0.1:{port}\\web\\duckCM.png")]:
    with open(os.path.join(web, name + ".dae"), "w", encoding="utf-8") as f:
        f.write(text.replace("original/wall.png", reference))
PY

other="names another server than the one of the web document that names it"
run "$work/web.txt" --cache "$work/cache-web" --load "$a/web/absolute.dae" --load "$a/web/network.dae" \
    --load "$a/web/backslashes.dae" --load "$a/web/redirect.dae" --load "$a/web/query.dae"
cat "$work/web.txt"
expect_line "$work/web.txt" "warning $a/web/absolute.dae: The texture reference $b/web/duckCM.png is refused: it $other."
expect_line "$work/web.txt" "warning $a/web/network.dae: The texture reference //127.0.0.1:$port_b/web/duckCM.png is refused: it $other."
# (the document's backslashes are read as the folder steps they stand for)
expect_line "$work/web.txt" "warning $a/web/backslashes.dae: The texture reference //127.0.0.1:$port_b/web/duckCM.png is refused: it $other."
expect_line "$work/web.txt" "warning $a/web/redirect.dae: The texture $a/web/redirect.png cannot be read: the server redirects to another server; the model is drawn without it."
expect_line "$work/web.txt" "bound texture $a/web/duckCM.tga?x=1"
summary "$work/web.txt" 5 | grep -q "triangles 12, textures 1$" || fail "the texture with a query"
never "$work/web.txt" "unknown image file type"
cat "$work/heard.log"
grep -q "^$port_a /web/redirect.png " "$work/heard.log" || fail "the redirect was not asked for"
grep -q "^$port_b " "$work/heard.log" && fail "the other server heard a request"

: > "$work/heard.log"
run "$work/password.txt" --cache "$work/cache-password" --load "http://user:secret@127.0.0.1:$port_a/web/password.dae"
cat "$work/password.txt"
summary "$work/password.txt" 1 | grep -q "triangles 12, textures 1$" || fail "the model with a password"
expect_line "$work/password.txt" "finished $a/web/password.dae"
never "$work/password.txt" "secret"
cat "$work/heard.log"
# "user:secret" in Basic authorization.
grep -qxF "$port_a /web/duckCM.png Basic dXNlcjpzZWNyZXQ=" "$work/heard.log" || fail "the texture was not asked for with the model's credentials"
grep -q "^$port_b " "$work/heard.log" && fail "the other server heard a request"
ls "$work"/cache-password/models/*.zub > /dev/null 2>&1 || fail "no disk cache file"
grep -rqa "secret" "$work/cache-password" && fail "the password is in the disk cache"
stop_servers
echo "reference bounds checked"
