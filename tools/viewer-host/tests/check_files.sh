#!/bin/bash
# Files a user names and files the programs write, through the real
# programs, each run ending within 10 s:
# - a folder, a device or a link to one named as settings, script, input or
#   flight is refused with its reason (zuopt exits 2 or 3, viewer-host 2), and
#   the importer's settings file as a folder is named while the model loads
#   with the defaults;
# - a write to a device that fails, or to a full file system, is said, exits
#   non-zero and leaves no file (nor a cut one, nor a temporary one); so is a
#   flight left with its settings file on a full file system;
# - a load of an empty URL, an install folder that is not there or holds no
#   back end, a model inside an archive inside an archive and a folder named
#   like an archive are each said with what to do;
# - a model that tells no size (a kernel file) is refused past its small
#   bound, and a regular model beyond that bound loads.
#
#   check_files.sh VIEWER_HOST ZUOPT ZUB_FILE MODELS_DIR WORK_DIR [fly]
# (fly: the flight simulator is built, so the HUD image is written too.)
set -u
host=$1 zuopt=$2 zub=$3 models=$4 work=$5 fly=${6:-}
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*"; exit 1; }

# Runs the command within 10 s: its status in $status, its output in out.txt.
run() {
    timeout 10 "$@" > "$work/out.txt" 2>&1
    status=$?
    [ $status -ne 124 ] || { cat "$work/out.txt"; fail "did not end within 10 s: $*"; }
}
# The command ends with the status and says the text.
expect() {
    local want=$1 says=$2
    shift 2
    run "$@"
    [ $status -eq "$want" ] || { cat "$work/out.txt"; fail "ended with $status, not $want: $*"; }
    grep -qF -- "$says" "$work/out.txt" || { cat "$work/out.txt"; fail "no '$says': $*"; }
}

mkdir "$work/folder.ini"
ln -s /dev/zero "$work/zero.ini"
printf '[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuRemoveNames\n' > "$work/script.ini"
cp "$zub" "$work/in.zub"

# zuopt: settings, script and input that are no files.
for settings in folder.ini zero.ini; do
    expect 2 "Could not load the settings file $work/$settings: Is a " \
        "$zuopt" --settings "$work/$settings" "$work/script.ini" "$work/in.zub" "$work/out.zub"
done
expect 2 "Could not load the settings file /dev/zero: Is a device, not a file" \
    "$zuopt" --settings /dev/zero "$work/script.ini" "$work/in.zub" "$work/out.zub"
expect 2 "Could not load optimization script $work/folder.ini: Is a directory" \
    "$zuopt" "$work/folder.ini" "$work/in.zub" "$work/out.zub"
expect 2 "Could not load optimization script /dev/zero: Is a device, not a file" \
    "$zuopt" /dev/zero "$work/in.zub" "$work/out.zub"
expect 3 'cannot read "/dev/zero": Is a device, not a file' "$zuopt" "$work/script.ini" /dev/zero "$work/out.zub"
expect 3 "cannot read \"$work/zero.ini\": Is a device, not a file" \
    "$zuopt" "$work/script.ini" "$work/zero.ini" "$work/out.zub"
# A pipe, and a kernel file that tells no size and never ends: refused before
# more than a small bound is read.
mkfifo "$work/pipe.zub"
expect 3 "cannot read \"$work/pipe.zub\": Is a named pipe, not a file" \
    "$zuopt" "$work/script.ini" "$work/pipe.zub" "$work/out.zub"
expect 3 'cannot read "/proc/self/pagemap": File too large: it holds more than the 1 MiB a model file that tells no size may hold' \
    "$zuopt" "$work/script.ini" /proc/self/pagemap "$work/out.zub"
# zuopt: outputs that cannot be written.
expect 5 'the ZUB file "/dev/full" cannot be written: No space left on device' \
    "$zuopt" "$work/script.ini" "$work/in.zub" /dev/full
[ -c /dev/full ] || fail "/dev/full is no longer a device"
expect 5 "the ZUB file \"$work/folder.ini\" cannot be written: Is a directory" \
    "$zuopt" "$work/script.ini" "$work/in.zub" "$work/folder.ini"
expect 0 "" "$zuopt" "$work/script.ini" "$work/in.zub" "$work/out.zub"
[ -s "$work/out.zub" ] || fail "zuopt wrote no output"

export QT_QPA_PLATFORM=offscreen
viewer=("$host" --settings "$work/user.ini")
expect 2 "viewer-host: the flight script /dev/zero: Is a device, not a file" "${viewer[@]}" --fly /dev/zero
expect 2 "viewer-host: the flight script $work/folder.ini: Is a directory" "${viewer[@]}" --fly "$work/folder.ini"
expect 2 "viewer-host: the settings file /dev/zero: Is a device, not a file" \
    "$host" --settings /dev/zero --frames 0
expect 2 "viewer-host: the settings file $work/zero.ini: Is a device, not a file" \
    "$host" --settings "$work/zero.ini" --frames 0
expect 2 "viewer-host: --load: the URL is empty; name a model's file or URL" "${viewer[@]}" --load '' --cache "$work/cache"
expect 2 "viewer-host: --install: /nonexistent is not a folder" "${viewer[@]}" --install /nonexistent --frames 0
# A model that tells no size and never ends is refused after the small bound
# such a file is read to; a regular model beyond that bound still loads.
expect 1 'error /proc/self/pagemap: Could not read file: "/proc/self/pagemap" cannot be read: it is too large: it tells no size and holds more than the 1 MiB such a file may hold.' \
    "${viewer[@]}" --cache "$work/cache" --load /proc/self/pagemap
{ cat "$models/cube.dae"; printf '<!--'; head -c 3M /dev/zero | tr '\0' ' '; printf -- '-->\n'; } > "$work/large.dae"
expect 0 "" "${viewer[@]}" --cache "$work/cache" --load "$work/large.dae"
grep -q "^summary target 1 $work/large.dae: nodes [0-9]*, geometries 1, triangles 12," "$work/out.txt" ||
    { cat "$work/out.txt"; fail "the large model did not load"; }
mkdir "$work/empty-install"
expect 1 "$work/empty-install/morvane/ogl/libZUSg.so: cannot open shared object file" \
    "${viewer[@]}" --install "$work/empty-install" --frames 0
grep -qF "name it with --install" "$work/out.txt" || fail "the install message says not what to do"

# The importer's settings file a folder: named, and the model loads with the defaults.
cp -a "$(dirname "$host")" "$work/install"
rm -f "$work/install/morvane/ImporterGlobalSettings.ini"
mkdir "$work/install/morvane/ImporterGlobalSettings.ini"
expect 0 "ImporterGlobalSettings.ini: Is a directory; the defaults are used." \
    "$work/install/viewer-host" --settings "$work/user.ini" --cache "$work/cache-folder" --load "$models/cube.dae"
grep -q "^summary target 1 $models/cube.dae: nodes [0-9]*, geometries 1, triangles 12," "$work/out.txt" ||
    { cat "$work/out.txt"; fail "the model did not load with the defaults"; }

# Archives a URL names as no archive can be read.
python3 - "$models/cube.dae" "$work/outer.kmz" <<'PY' || fail "cannot make the archives"
import io, sys, zipfile
cube, outer = sys.argv[1:]
inner = io.BytesIO()
with zipfile.ZipFile(inner, "w") as z:
    z.write(cube, "doc.dae")
with zipfile.ZipFile(outer, "w") as z:
    z.writestr("inner.kmz", inner.getvalue())
PY
mkdir "$work/models.kmz" && cp "$models/cube.dae" "$work/models.kmz/doc.dae"
expect 1 "error $work/outer.kmz/inner.kmz/doc.dae: Could not read file: $work/outer.kmz/inner.kmz/doc.dae names a model inside the archive inner.kmz, which lies inside another archive; such a model is not read. Take inner.kmz out of the outer archive and name the model inside it, as in inner.kmz/doc.dae." \
    "${viewer[@]}" --cache "$work/cache" --load "$work/outer.kmz/inner.kmz/doc.dae"
expect 1 "error $work/models.kmz/doc.dae: Could not read file: $work/models.kmz/doc.dae names a model inside $work/models.kmz, which is a folder, not an archive (a name that ends in .kmz is read as an archive). Rename the folder." \
    "${viewer[@]}" --cache "$work/cache" --load "$work/models.kmz/doc.dae"

# A full file system: the words that run a command with the folder $work/full
# a file system that is full (a small one of its own in a mount namespace
# only the command sees); the names left in it after the command go to
# full-list.txt. Empty when this machine cannot make one.
full_fs=()
mkdir "$work/full"
wrap=(unshare --mount --propagation private)
[ "$(id -u)" -eq 0 ] || wrap=(unshare --map-root-user --mount --propagation private)
fill='mount -t tmpfs -o size=64k tmpfs "$0" && { head -c 1M /dev/zero > "$0/filler"; true; } 2>/dev/null'
if "${wrap[@]}" sh -c "$fill" "$work/full" 2> /dev/null; then
    full_fs=("${wrap[@]}" sh -c "$fill"' && "$@"; s=$?; ls -A "$0" > "$0-list.txt"; exit $s' "$work/full")
else
    echo "SKIPPED the full file system: this machine makes no mount namespace"
fi
if [ ${#full_fs[@]} -gt 0 ]; then
    expect 5 "the ZUB file \"$work/full/out.zub\" cannot be written: No space left on device (make room on that disk" \
        "${full_fs[@]}" "$zuopt" "$work/script.ini" "$work/in.zub" "$work/full/out.zub"
    [ "$(cat "$work/full-list.txt")" = filler ] || fail "zuopt left $(cat "$work/full-list.txt")"
fi

if [ "$fly" = fly ]; then
    printf '0 dialog SR22 view start\n0 enter 0\n0 activate\n0.1 stop\n' > "$work/short.fly"
    expect 1 "the HUD image /dev/full cannot be written: No space left on device" \
        "${viewer[@]}" --fly "$work/short.fly" --hud-png /dev/full
    [ -c /dev/full ] || fail "/dev/full is no longer a device"
    if [ ${#full_fs[@]} -gt 0 ]; then
        expect 1 "the HUD image $work/full/hud.png cannot be written: No space left on device" \
            "${full_fs[@]}" "$host" --settings "$work/user.ini" --fly "$work/short.fly" --hud-png "$work/full/hud.png"
        [ "$(cat "$work/full-list.txt")" = filler ] || fail "viewer-host left $(cat "$work/full-list.txt")"
        # A flight left with its settings file on the full disk is not saved,
        # and says why as every writer does.
        printf '0 dialog SR22 view start\n0 enter 0\n0 activate\n1 enter 0\n2 stop\n' > "$work/leave.fly"
        expect 1 "message: The flight is not saved: the settings file $work/full/user.ini could not be written: No space left on device (make room on that disk, or write the file elsewhere)." \
            "${full_fs[@]}" "$host" --settings "$work/full/user.ini" --fly "$work/leave.fly"
        [ "$(cat "$work/full-list.txt")" = filler ] || fail "viewer-host left $(cat "$work/full-list.txt")"
    fi
    expect 0 "" "${viewer[@]}" --fly "$work/short.fly" --hud-png "$work/hud.png"
    [ -s "$work/hud.png" ] || fail "no HUD image written"
fi
echo PASS
