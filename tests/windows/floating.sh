#!/bin/sh
# The floating button under Wine, above a slide show that covers the screen
# (a frameless full-screen window of Windows' own), under a window manager
# (openbox): "tarvin.exe --float" shows only the button, above the slides,
# which keep the keyboard; a tap draws on its card without the main window,
# and the end of the session ends the program with the draw in the record.
# The clicker's keys on the card and the keyboard given back to the slides
# are tried under Xvfb with the Linux build (e2e_lesson): under Wine with
# openbox the clicker's keys did not reach the card in front of another
# process's full-screen window, and SetForegroundWindow gave the slides no X
# focus back (openbox was left focusing nothing).
#   floating.sh <tarvin-VERSION-portable.zip> <VERSION> <slideshow.exe>
set -u
ZIP=$(realpath "$1")
VERSION=$2
STANDIN=$(realpath "$3")
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/common.sh"
need openbox xprop

BUTTON_TITLE="课堂抽题悬浮按钮"
CARD_TITLE="课堂抽题"

# The button is seen where it lies: the window under the pointer at its
# middle is the button, not the slides.
button_on_top() {
    eval "$(xdotool getwindowgeometry --shell "$BUTTON")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    sleep 0.3
    eval "$(xdotool getmouselocation --shell)"
    [ "$WINDOW" = "$BUTTON" ]
}

make_scratch "${TMPDIR:-/tmp}"
new_prefix
start_x
start_openbox

portable_with_bank "$ZIP" "$VERSION"
sqlite3 "$APP/tiku.mdb" "insert into kemu (name) values ('数学');
    insert into tiku (kemu, tihao, tihaoid, lujing) values
        ('数学', '数学01', '01', '示例题库\\示例01.jpg'),
        ('数学', '数学02', '02', '示例题库\\示例02.jpg'),
        ('数学', '数学03', '03', '示例题库\\示例03.jpg');" || fail "cannot add questions"

wine "$STANDIN" >"$SCRATCH/slides.log" 2>&1 &
STARTED="$STARTED $!"
within 60 sh -c '[ -n "$(xdotool search --onlyvisible --name "^SlideShow 0\$" 2>/dev/null)" ]' ||
    fail "the slide show did not show its window"
SLIDES=$(xdotool search --onlyvisible --name '^SlideShow 0$' | tail -n 1)
xdotool windowactivate --sync "$SLIDES" 2>/dev/null
within 15 has_focus "$SLIDES" || fail "the slide show could not be given the focus"

start_program "$APP/tarvin.exe" --float
wait_title "$BUTTON_TITLE" 60 || fail "no floating button after --float: $(cat "$SCRATCH/run.log")"
sleep 2
# Taken once it has settled: Wine may make a window's X window anew as it
# becomes see-through.
BUTTON=$(window_titled "$BUTTON_TITLE")
[ -n "$BUTTON" ] || fail "the floating button went from the screen"
has_focus "$SLIDES" || fail "the floating button took the keyboard from the slides"
[ -z "$(window_titled vurozo)" ] || fail "the main window came up with --float"
button_on_top || fail "the floating button is not seen above the full-screen slides (under it: $WINDOW)"

# A tap draws on the card, without the main window.
xdotool click 1
wait_title "$CARD_TITLE" 30 || fail "a tap on the floating button showed no card"
sleep 5 # the numbers roll, then settle
[ -z "$(window_titled vurozo)" ] || fail "the main window came up for the floating button's draw"
button_on_top || fail "the floating button is not above the slides after its draw (under it: $WINDOW)"

# The end of the session ends the program that shows only its button, as
# its × would: the drawn number, not viewed, gets its line in the record.
timeout 120 wineboot --end-session >"$SCRATCH/wineboot.log" 2>&1 ||
    fail "wineboot --end-session failed: $(cat "$SCRATCH/wineboot.log")"
within 60 gone "$PROGRAM_PID" || fail "the program still runs after the end of the session"
[ "$(tail -n +2 "$CSV" 2>/dev/null | grep -c '^')" = 1 ] ||
    fail "抽题记录.csv after the end of the session: $(cat "$CSV" 2>/dev/null || echo "no file")"
tail -n 1 "$CSV" | grep -q ',数学,数学0[123],否,否,' || fail "the drawn question's line: $(tail -n 1 "$CSV")"

home_left_alone
echo "PASS: under Wine the floating button stays above a full-screen slide show, draws without the main window and ends with the session"
