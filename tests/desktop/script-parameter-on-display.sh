#!/usr/bin/env bash
# On a display, a first parameter that ends in "vns" but names no script to play (a
# missing file, an upper-case extension) starts the generator normally: its main window
# shows, where without a display the generator would say why and end.
source "$(dirname "$0")/desktop.sh"

printf 'end\r\n' >"$work/upper.VNS"
for parameter in "$work/missing.vns" "$work/upper.VNS"; do
    start_generator "$parameter"
    activate "$main"
    xdotool key --clearmodifiers ctrl+x
    await_generator_end || fail "Ctrl+X did not end the generator started with $parameter"
    ! grep -q -e 'Cannot open file' -e 'is not played' "$work/generator.log" ||
        fail "the generator reported $parameter as on a platform without a display"
done
echo "PASS"
