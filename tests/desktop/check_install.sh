#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR under /usr and checks the tree as a
# desktop would use it: the files are there, the validators accept the menu entries,
# the metainfo and the MIME package, the icons have their sizes, the file types are
# recognised and open with the generator (the editor offered for scripts) through
# xdg-mime, both as a plain freedesktop.org desktop and as GNOME, and the installed
# programs start from the tree.
#
# Usage: check_install.sh BUILD_DIR VERSION
set -uo pipefail
ulimit -c 0
build=$1
version=$2

generator_id=com.kellwick.VarnelGenerator
editor_id=com.kellwick.VarnelScriptEditor
script_type=application/x-varnel-script
settings_type=application/x-varnel-tone-settings
sizes=(16 22 24 32 48 64 128 256)

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/varnel-install.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root
usr=$root/usr

if ! DESTDIR=$root timeout 120 cmake --install "$build" --prefix /usr >"$tmp/install.log" 2>&1; then
    cat "$tmp/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi

expected=(
    bin/Varnelsig bin/Varnel_Quillpad bin/Varnel_Render
    share/applications/$generator_id.desktop share/applications/$editor_id.desktop
    share/mime/packages/$generator_id.xml share/metainfo/$generator_id.metainfo.xml
    share/man/man1/Varnelsig.1.gz share/man/man1/Varnel_Quillpad.1.gz
    share/man/man1/Varnel_Render.1.gz
    share/doc/varnel-generator/copyright share/doc/varnel-generator/changelog.Debian.gz
)
for size in "${sizes[@]}"; do
    for icon in apps/$generator_id apps/$editor_id mimetypes/${script_type/\//-} \
        mimetypes/${settings_type/\//-}; do
        expected+=("share/icons/hicolor/${size}x${size}/$icon.png")
    done
done
for file in "${expected[@]}"; do
    [[ -e $usr/$file ]] || fail "not installed: /usr/$file"
done
for program in Varnelsig Varnel_Quillpad Varnel_Render; do
    [[ -x $usr/bin/$program ]] || fail "/usr/bin/$program is not executable"
done
for size in "${sizes[@]}"; do
    for png in "$usr"/share/icons/hicolor/"${size}x${size}"/*/*.png; do
        [[ $(file -b "$png") == "PNG image data, $size x $size, 8-bit/color RGBA"* ]] ||
            fail "$png: $(file -b "$png")"
    done
done

# Validators: errors and warnings fail; hints and pedantic notes are shown.
for entry in "$usr"/share/applications/*.desktop; do
    out=$(desktop-file-validate "$entry" 2>&1)
    status=$?
    [[ -n $out ]] && echo "$out"
    if [[ $status -ne 0 ]] || grep -Eq ': (error|warning): ' <<<"$out"; then
        fail "desktop-file-validate $(basename "$entry")"
    fi
done
if ! appstreamcli validate --no-net --pedantic "$usr/share/metainfo/$generator_id.metainfo.xml"; then
    fail "appstreamcli validate"
fi
grep -q "<release version=\"$version\"" "$usr/share/metainfo/$generator_id.metainfo.xml" ||
    fail "the metainfo has no release $version"
for xml in "$usr/share/mime/packages/$generator_id.xml" \
    "$usr/share/metainfo/$generator_id.metainfo.xml"; do
    xmllint --noout "$xml" || fail "xmllint $(basename "$xml")"
done
for page in "$usr"/share/man/man1/*.1.gz; do
    warnings=$(zcat "$page" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1)
    [[ -z $warnings ]] || fail "$(basename "$page"): $warnings"
done

# A private session that sees only the install tree: its programs first on PATH (the
# entries' TryExec looks there), no user settings, no other applications, no bus.
session() {
    env -i PATH="$usr/bin:/usr/bin:/bin" HOME="$tmp/home" XDG_DATA_HOME="$tmp/home/.local/share" \
        XDG_DATA_DIRS="$usr/share" XDG_CONFIG_HOME="$tmp/home/.config" XDG_CONFIG_DIRS="$tmp/xdg" \
        GIO_USE_VFS=local "$@"
}

# The databases a desktop builds from the tree; update-mime-database complains on
# stderr about anything in the package it does not understand.
out=$(session update-mime-database "$usr/share/mime" 2>&1) || fail "update-mime-database"
[[ -z $out ]] && [[ -s $usr/share/mime/mime.cache ]] || fail "update-mime-database: $out"
session update-desktop-database "$usr/share/applications" || fail "update-desktop-database"
grep -qx "$script_type=$generator_id.desktop;$editor_id.desktop;" \
    "$usr/share/applications/mimeinfo.cache" ||
    fail "MIME cache: $(grep "$script_type" "$usr/share/applications/mimeinfo.cache")"

mkdir -p "$tmp/home/.local/share" "$tmp/files"
printf 'rem Varnel Generator Script for Version 1.42 and 2\r\ntone 440 2 0 50 100\r\nend\r\n' \
    >"$tmp/files/some.vns"
cp "$tmp/files/some.vns" "$tmp/files/SHOUT.VNS"
printf 'Memory 1\r\n1000\r\n' >"$tmp/files/presets.vnp"
printf 'plain text\n' >"$tmp/files/notes.txt"

for desktop in X-Generic GNOME; do
    # file | its type. The globs are case-sensitive, as the generator's command line is;
    # File::MimeInfo, which xdg-mime uses outside a known desktop, ignores that.
    for entry in "some.vns|$script_type" "presets.vnp|$settings_type" \
        "SHOUT.VNS|text/plain" "notes.txt|text/plain"; do
        IFS='|' read -r name type <<<"$entry"
        [[ $desktop == X-Generic && $name == SHOUT.VNS ]] && continue
        got=$(session XDG_CURRENT_DESKTOP=$desktop timeout 20 xdg-mime query filetype \
            "$tmp/files/$name" 2>&1)
        [[ $got == "$type" ]] || fail "$desktop: xdg-mime query filetype $name: '$got', not $type"
    done
    for type in $script_type $settings_type; do
        got=$(session XDG_CURRENT_DESKTOP=$desktop timeout 20 xdg-mime query default "$type" 2>&1)
        [[ $got == "$generator_id.desktop" ]] ||
            fail "$desktop: xdg-mime query default $type: '$got'"
    done
done
# Open With: GLib offers both entries for scripts, only the generator for settings.
for entry in "$script_type|$generator_id.desktop,$editor_id.desktop" \
    "$settings_type|$generator_id.desktop"; do
    IFS='|' read -r type apps <<<"$entry"
    got=$(session timeout 20 gio mime "$type" 2>&1)
    default=$(sed -n 's/^Default application for .*: //p' <<<"$got")
    recommended=$(sed -n '/^Recommended applications:/,$ s/^[[:space:]]\+//p' <<<"$got" | paste -sd,)
    [[ $default == "$generator_id.desktop" && $recommended == "$apps" ]] ||
        fail "gio mime $type: $got"
done

# The installed programs start from the tree.
out=$("$usr/bin/Varnel_Render" --version 2>&1)
[[ $out == "Varnel_Render (Varnel Generator) $version" ]] || fail "Varnel_Render --version: $out"
out=$(session QT_QPA_PLATFORM=offscreen timeout 20 "$usr/bin/Varnelsig" --version 2>&1)
[[ $out == "Varnelsig (Varnel Generator) $version" ]] || fail "Varnelsig --version: $out"
out=$(session QT_QPA_PLATFORM=offscreen timeout 20 "$usr/bin/Varnel_Quillpad" --version 2>&1)
[[ $out == "Varnel_Quillpad (Varnel Generator) $version" ]] || fail "Varnel_Quillpad --version: $out"
if ! timeout 60 "$usr/bin/Varnel_Render" -o "$tmp/files/tone.wav" --duration 1 ||
    [[ $(stat -c %s "$tmp/files/tone.wav" 2>/dev/null) -ne $((44 + 2 * 44100)) ]]; then
    fail "the installed Varnel_Render did not write a one-second tone"
fi

if [[ $failures -ne 0 ]]; then
    echo "$failures checks of the install tree failed"
    exit 1
fi
echo "the install tree passed every check"
