#!/usr/bin/env bash
# The script editor's file dialogs as a user meets them: each opens with the remembered
# name selected, so that a typed path replaces it; the name completer's list goes with
# the dialog, and every menu shortcut works at once after any dialog. The caption names
# the script and marks unsaved lines; Exit asks before unsaved lines are lost.
source "$(dirname "$0")/desktop.sh"
: "${VARNEL_QUILLPAD:?the path of the editor}"

caption="Varnel Generator Script Editor"
printf 'tone 440 5 0 50 100\r\nend\r\n' >"$work/a.vns"
printf 'tone 880 2 0 50 90\r\nend\r\n' >"$work/b.vns"

"$VARNEL_QUILLPAD" >"$work/editor.log" 2>&1 &
editor=$!
started+=("$editor")
main=$(await_titled "$editor" "$caption") || exit 1

titled() {
    [[ "$(title "$main")" == "$1" ]]
}

# A window of the editor's that is still on screen with nothing to do there: the name
# completer's list, a popup, takes the application's name as its title (as the question
# box does, which is not open at these checks). xdotool's own name match misses popups.
leftover_list() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$editor"); do
        [[ "$(title "$id")" == "Varnel Script Editor" ]] && return 0
    done
    return 1
}

# shortcut KEYS DIALOG-TITLE: the key opens the dialog at once, from the main window.
shortcut() {
    activate "$main"
    xdotool key --clearmodifiers "$1"
    poll $patience window_titled "$editor" "$2" || fail "$1 did not open \"$2\""
    dialog=$(window_titled "$editor" "$2")
    poll $patience is_active "$dialog" || activate "$dialog"
}

# choose PATH: types a path into the dialog shown (replacing the name it offers), and
# accepts it.
choose() {
    xdotool type --delay 20 "$1"
    xdotool key Return
    poll $patience sh -c "! xdotool search --all --onlyvisible --pid $editor --name '^(Open|Save As)\$'" ||
        fail "the dialog did not take \"$1\""
}

timeline_works() {
    activate "$main"
    xdotool key --clearmodifiers ctrl+t
    poll $patience window_titled "$editor" "Script Timeline" || fail "Ctrl+T after $1 did nothing"
    close_request "$(window_titled "$editor" "Script Timeline")"
    poll $patience sh -c "! xdotool search --all --onlyvisible --pid $editor --name '^Script Timeline\$'" ||
        fail "the timeline did not close"
}

shortcut ctrl+o Open
choose "$work/a.vns"
poll $patience titled "$caption - a.vns" || fail "caption \"$(title "$main")\" after opening a.vns"
poll 20 leftover_list && fail "the name completer's list stayed after the Open dialog"
timeline_works "File > Open"

# The dialog offers a.vns now: the typed path must replace it, not be added to it.
shortcut ctrl+o Open
choose "$work/b.vns"
poll $patience titled "$caption - b.vns" || fail "caption \"$(title "$main")\" after opening b.vns"
poll 20 leftover_list && fail "the name completer's list stayed after the second Open dialog"
timeline_works "a second File > Open"

shortcut ctrl+a Open
xdotool key Escape
timeline_works "a cancelled Append"

shortcut ctrl+s "Save As"
choose "$work/c"
poll $patience titled "$caption - c.vns" || fail "caption \"$(title "$main")\" after saving c"
[[ -f "$work/c.vns" ]] || fail "Save did not write c.vns"
timeline_works "File > Save"

# An added line is unsaved: the caption marks it, and Exit asks; Esc (Cancel) keeps the
# editor, Return (Save) writes the line into c.vns and ends it.
activate "$main"
xdotool key F3
poll $patience titled "$caption - c.vns*" || fail "caption \"$(title "$main")\" with an unsaved line"
xdotool key --clearmodifiers ctrl+x
question=$(await_titled "$editor" "Varnel Script Editor") || exit 1
activate "$question"
xdotool key Escape
poll $patience sh -c "! xdotool search --all --onlyvisible --pid $editor --name '^Varnel Script Editor\$'" ||
    fail "Esc did not close the question"
exited "$editor" && fail "Cancel ended the editor"
before=$(cat "$work/c.vns")
activate "$main"
xdotool key --clearmodifiers ctrl+x
question=$(await_titled "$editor" "Varnel Script Editor") || exit 1
activate "$question"
xdotool key Return
await_exit "$editor" || fail "Save did not end the editor"
[[ "$(cat "$work/c.vns")" != "$before" ]] || fail "Save on leaving did not write c.vns"
[[ "$(grep -c end "$work/c.vns")" == 2 ]] || fail "c.vns does not hold the added line: $(cat "$work/c.vns")"
echo "PASS"
