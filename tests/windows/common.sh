# Shared by the Windows tests (POSIX sh, sourced after setting HERE): the
# install tests' scratch folder, X server and polling, plus a Wine prefix of
# the test's own and the program's windows under Wine.
. "$HERE/../install/common.sh"

need Xvfb xdotool wine wineserver winepath sqlite3 flock

# A fresh Wine prefix in the scratch folder, made fit for the program; every
# Wine process in it ends with the test. Wine runs with an empty home folder
# of the test's own, which home_left_alone finds still empty at the end:
# whatever Wine would put into a home (menu entries, .desktop files, icons,
# shortcuts through a Desktop linked to it) shows there, not in the user's.
new_prefix() {
    HOME="$SCRATCH/home"
    mkdir "$HOME" || fail "cannot make the test's home folder"
    export HOME
    unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DESKTOP_DIR
    WINEPREFIX="$SCRATCH/prefix"
    WINEDEBUG=-all
    WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
    trap 'wineserver -k 2>/dev/null; cleanup' EXIT
    "$HERE/wine-prefix.sh" "$WINEPREFIX" || fail "the Wine prefix could not be made"
}

home_left_alone() {
    left=$(cd "$HOME" && find . -mindepth 1 | head -n 20)
    [ -z "$left" ] || fail "Wine wrote into the home folder: $left"
    left=$(find "$WINEPREFIX/drive_c" -type l | head -n 20)
    [ -z "$left" ] || fail "the prefix links out of itself: $left"
}

# A Windows folder of the prefix's user, as a Unix path: APPDATA, LOCALAPPDATA...
user_folder() {
    winepath -u "$(wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')" 2>/dev/null
}

# A window manager, without which no window hands the focus on. Its cache
# goes to the scratch folder: the test's home is Wine's, and must stay empty.
start_openbox() {
    XDG_CACHE_HOME="$SCRATCH/openbox-cache" openbox --sm-disable >"$SCRATCH/openbox.log" 2>&1 &
    STARTED="$STARTED $!"
    within 30 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
        fail "openbox did not start: $(cat "$SCRATCH/openbox.log")"
}

# The window that has the keyboard, and whether it is $1.
focused() {
    xdotool getwindowfocus 2>/dev/null
}

has_focus() {
    [ "$(focused)" = "$1" ]
}

# The newest window titled exactly $1, shown on the screen.
window_titled() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n 1
}

wait_title() {
    within "${2:-60}" window_titled "$1" >/dev/null
}

# The window titled $1 once it has stayed on the screen for a second, within
# $2 seconds: a box shown while its window comes back from being minimized
# is unmapped by the window manager and mapped again a moment later.
shown_box() {
    waited=0
    while [ "$waited" -lt "${2:-60}" ]; do
        w=$(window_titled "$1")
        sleep 1
        waited=$((waited + 1))
        [ -n "$w" ] && [ "$(window_titled "$1")" = "$w" ] && echo "$w" && return 0
    done
    return 1
}

# Presses Return in the message box $1 until it closes: a key sent before
# Wine has given the new box the keyboard is lost.
answer_box() {
    [ -n "$1" ] || return 1
    tries=0
    while xdotool getwindowname "$1" >/dev/null 2>&1 &&
        xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1"; do
        [ "$tries" -ge 30 ] && return 1
        xdotool windowfocus "$1" 2>/dev/null
        press Return
        sleep 1
        tries=$((tries + 1))
    done
}

# A window titled $1 other than the window $2 (one that is closing).
another_titled() {
    w=$(window_titled "$1")
    [ -n "$w" ] && [ "$w" != "$2" ]
}

# Starts the Windows program $1 under Wine with the arguments after it, in
# the background; $PROGRAM_PID and the log $SCRATCH/run.log tell of it.
start_program() {
    exe=$1
    shift
    wine "$exe" "$@" >"$SCRATCH/run.log" 2>&1 &
    PROGRAM_PID=$!
    STARTED="$STARTED $PROGRAM_PID"
}

# Clicks at x y inside the window $1 (from its top left corner).
click_in() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 0.5
}

press() {
    xdotool key --clearmodifiers "$@"
    sleep 0.5
}

# The main window's × (the program's own title bar): the window goes, then
# the process ends. A click that comes while Wine is still mapping the
# window is lost: it is given again.
close_main() {
    tries=0
    while [ -n "$(window_titled vurozo)" ]; do
        [ "$tries" -ge 5 ] && fail "the main window did not close after ×: $(cat "$SCRATCH/run.log")"
        click_in "$(window_titled vurozo)" 998 18
        within 10 sh -c '[ -z "$(xdotool search --onlyvisible --name "^vurozo\$" 2>/dev/null)" ]'
        tries=$((tries + 1))
    done
    within 30 gone "$PROGRAM_PID" || fail "the window closed but the process did not end: $(cat "$SCRATCH/run.log")"
}

# The portable zip ($1, version $2) unpacked onto a "USB stick" in the
# scratch folder, and a first start that makes its bank beside the program:
# APP is the program's folder, CSV its record.
portable_with_bank() {
    mkdir -p "$SCRATCH/U盘"
    (cd "$SCRATCH/U盘" && cmake -E tar xf "$1") || fail "cannot unpack $1"
    APP="$SCRATCH/U盘/tarvin-$2"
    CSV="$APP/抽题记录.csv"
    start_program "$APP/tarvin.exe"
    wait_window "$PROGRAM_PID" "$SCRATCH/run.log"
    within 30 test -s "$APP/tiku.mdb" || fail "no tiku.mdb beside the program"
    close_main
}
