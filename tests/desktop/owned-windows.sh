#!/usr/bin/env bash
# The generator's other windows belong to its main window and carry exactly their own
# captions: About stays above the disabled main window when that is clicked; the
# frequency slider and the help viewer belong to it too; no caption, a file dialog's
# included, gains the application's name.
source "$(dirname "$0")/desktop.sh"

start_generator
bar=$(menu_bar_height "$main")

# Help > About this program...
about=$(open_about) || exit 1
[[ "$(transient_for "$about")" == "$main" ]] || fail "About does not belong to the main window"
# A click on the disabled main window: the window manager activates and raises it, but
# About stays above it.
click "$main" 300 $((bar + 20))
poll $patience is_active "$main"
(($(stacking_index "$about") > $(stacking_index "$main"))) || fail "About went behind the main window"
close_about "$about"

# Tools > Show Frequency Slider, and the help viewer (F1).
activate "$main"
xdotool key --clearmodifiers ctrl+f
slider=$(await_titled "$generator" "Frequency Control") || exit 1
[[ "$(transient_for "$slider")" == "$main" ]] || fail "the slider does not belong to the main window"
activate "$main"
xdotool key F1
help=$(await_titled "$generator" "Varnel Generator Help") || exit 1
[[ "$(transient_for "$help")" == "$main" ]] || fail "the help viewer does not belong to the main window"

# File > Load Tone Settings: a file dialog with Qt's own caption only.
activate "$main"
xdotool key --clearmodifiers ctrl+l
dialog=$(await_other "$generator" "$main" "$slider" "$help") || exit 1
for id in $(windows "$generator"); do
    case "$(title "$id")" in
    *Varnel\ Generator\ 3.4* | *Varnel\ Generator)
        [[ "$id" == "$main" ]] || fail "caption \"$(title "$id")\" carries the application's name" ;;
    esac
done
activate "$dialog"
xdotool key Escape

activate "$main"
xdotool key --clearmodifiers ctrl+x
await_generator_end || fail "Ctrl+X did not end the generator"
echo "PASS"
