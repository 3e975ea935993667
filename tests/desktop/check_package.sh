#!/usr/bin/env bash
# Builds the Debian package into a temporary folder and checks it: its control fields
# (dependencies computed from the binaries, no maintainer scripts), its contents, and
# lintian, which must report no error and no warning beyond the accepted ones below.
#
# Usage: check_package.sh BUILD_DIR VERSION
set -uo pipefail
build=$1
version=$2

# The lintian warnings accepted, each with its reason; any other warning fails, as does
# any error.
accepted=(
    # The package is not uploaded to Debian's archive, so there is no bug asking for it
    # that its first changelog entry could close.
    initial-upload-closes-no-bugs
)

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/varnel-package.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

if ! timeout 240 cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log"
    echo "FAIL: cpack"
    exit 1
fi
deb=$tmp/varnel-generator_${version}-1_amd64.deb
if [[ ! -f $deb ]]; then
    ls "$tmp"
    echo "FAIL: no $(basename "$deb")"
    exit 1
fi

info=$(dpkg-deb --info "$deb")
field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == varnel-generator ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version-1" ]] || fail "Version: $(field Version)"
[[ $(field Architecture) == amd64 ]] || fail "Architecture: $(field Architecture)"
[[ $(field Section) == sound ]] || fail "Section: $(field Section)"
depends=$(field Depends)
depended=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
# PortAudio is linked from its static library (only that one lets the output limit
# PortAudio's own error prints), so the package depends on what PortAudio uses instead.
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 \
    libasound2 libsndfile1; do
    grep -qxF "$library" <<<"$depended" || fail "Depends lacks $library: $depends"
done
# The Wayland platform plugin is loaded at run time, so no library dependency brings it.
recommended=$(field Recommends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
grep -qxF qt6-wayland <<<"$recommended" || fail "Recommends lacks qt6-wayland: $(field Recommends)"
if grep -Eq '^ *[0-9]+ bytes, +[0-9]+ lines +\*? *(pre|post)(inst|rm)' <<<"$info"; then
    fail "maintainer scripts in the package: $info"
fi

contents=$(dpkg-deb --contents "$deb" | awk '{ print $6 }')
for file in ./usr/bin/Varnelsig ./usr/bin/Varnel_Quillpad ./usr/bin/Varnel_Render \
    ./usr/share/applications/com.kellwick.VarnelGenerator.desktop \
    ./usr/share/applications/com.kellwick.VarnelScriptEditor.desktop \
    ./usr/share/mime/packages/com.kellwick.VarnelGenerator.xml \
    ./usr/share/metainfo/com.kellwick.VarnelGenerator.metainfo.xml \
    ./usr/share/icons/hicolor/48x48/apps/com.kellwick.VarnelGenerator.png \
    ./usr/share/icons/hicolor/256x256/apps/com.kellwick.VarnelScriptEditor.png \
    ./usr/share/icons/hicolor/48x48/mimetypes/application-x-varnel-script.png \
    ./usr/share/icons/hicolor/48x48/mimetypes/application-x-varnel-tone-settings.png \
    ./usr/share/man/man1/Varnelsig.1.gz ./usr/share/man/man1/Varnel_Quillpad.1.gz \
    ./usr/share/man/man1/Varnel_Render.1.gz \
    ./usr/share/doc/varnel-generator/copyright \
    ./usr/share/doc/varnel-generator/changelog.Debian.gz; do
    grep -qxF "$file" <<<"$contents" || fail "not in the package: $file"
done
# Only the install tree goes in: nothing of the build or the tests.
unexpected=$(grep -vE '^\./(usr/?|usr/bin/.*|usr/share/?|usr/share/(applications|mime|metainfo|icons|man|doc)(/.*)?)$' <<<"$contents")
[[ -z $unexpected ]] || fail "unexpected files in the package: $unexpected"

# The programs as Debian builds its own: hardened (dpkg-buildflags), and without the
# compiler's notes that Debian's strip removes.
mkdir "$tmp/root"
dpkg-deb -x "$deb" "$tmp/root"
for program in Varnelsig Varnel_Quillpad Varnel_Render; do
    binary=$tmp/root/usr/bin/$program
    readelf -lW "$binary" | grep -q GNU_RELRO || fail "$program: relocations not read-only (relro)"
    readelf -dW "$binary" | grep -Eq 'BIND_NOW|FLAGS_1.* NOW' || fail "$program: symbols not bound at start (bindnow)"
    symbols=$(readelf --dyn-syms -W "$binary")
    grep -q ' __stack_chk_fail' <<<"$symbols" || fail "$program: no stack protector"
    grep -Eq ' __[a-z]+_chk(@|$)' <<<"$symbols" || fail "$program: no fortified function"
    sections=$(readelf -SW "$binary" | grep -oE '\.(comment|note) ' | tr '\n' ' ')
    [[ -z $sections ]] || fail "$program: sections that Debian strips: $sections"
done

# lintian leaves a cache file of its own in the temporary folder: ours is removed.
lintian_out=$(TMPDIR=$tmp timeout 240 lintian --fail-on error "$deb" 2>&1)
status=$?
[[ -n $lintian_out ]] && echo "$lintian_out"
[[ $status -eq 0 ]] || fail "lintian (status $status)"
while read -r severity _ tag _; do
    case $severity in
    E:) fail "lintian error: $tag" ;;
    W:) [[ " ${accepted[*]} " == *" $tag "* ]] || fail "lintian warning not accepted: $tag" ;;
    esac
done <<<"$lintian_out"

if [[ $failures -ne 0 ]]; then
    echo "$failures checks of the package failed"
    exit 1
fi
echo "the package passed every check"
