#!/usr/bin/env bash
# --help and --version of the three programs: answered on stdout with exit status 0,
# nothing on stderr, and without a display. The GUI programs run on the xcb platform
# with no DISPLAY, where a QApplication created before the answer would abort.
#
# Usage: information_options.sh VERSION GENERATOR EDITOR RENDERER
set -uo pipefail
ulimit -c 0
version=$1
generator=$2 editor=$3 renderer=$4

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# program | option | what stdout must hold (a bash pattern)
cases=(
    "$generator|--version|Varnelsig (Varnel Generator) $version"
    "$generator|--help|Usage: Varnelsig \\[FILE\\]*--version*"
    "$generator|--help|*\*.vns*a tone script*\*.vnp*tone settings*"
    "$editor|--version|Varnel_Quillpad (Varnel Generator) $version"
    "$editor|--help|Usage: Varnel_Quillpad \\[SCRIPT\\]*--version*"
    "$editor|--help|*tone script (\*.vns)*"
    "$renderer|--version|Varnel_Render (Varnel Generator) $version"
    "$renderer|--help|Usage: Varnel_Render -o OUT.wav*--version*"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r program option pattern <<<"$entry"
    name=$(basename "$program")
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
        timeout 20 "$program" "$option" 2>/tmp/varnel-information-err.$$)
    status=$?
    err=$(head -c 2000 /tmp/varnel-information-err.$$)
    rm -f /tmp/varnel-information-err.$$
    [[ $status -eq 0 ]] || fail "$name $option: exit status $status ($err)"
    [[ -z $err ]] || fail "$name $option printed on stderr: $err"
    # shellcheck disable=SC2053 # the pattern is meant to match as a pattern
    [[ $out == $pattern ]] || fail "$name $option: '${out:0:300}' does not match '$pattern'"
done

# Only the exact first parameter asks: the generator ignores a later --version (and
# starts, so on this platform without a display it must fail rather than answer).
out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
    timeout 20 "$generator" some.txt --version 2>/dev/null)
[[ $out != *"$version"* ]] || fail "Varnelsig answered a --version that is not its first parameter"

if [[ $failures -ne 0 ]]; then
    echo "$failures of $(( ${#cases[@]} + 1 )) checks failed"
    exit 1
fi
echo "all $(( ${#cases[@]} + 1 )) checks passed"
