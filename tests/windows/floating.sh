#!/bin/sh
# The floating button under Wine, above a slide show that covers the screen
# (a frameless full-screen window of Windows' own), under a window manager
# (openbox): "tarvin.exe --float" shows only the button, which leaves the
# slides the keyboard; a tap draws on its card, the clicker's PageDown shows
# the question and PageUp closes it, the slides get the keyboard back, and
# the button is still there, above them.
#   floating.sh <tarvin-VERSION-portable.zip> <VERSION> <slideshow.exe>
set -u
ZIP=$(realpath "$1")
VERSION=$2
STANDIN=$(realpath "$3")
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/common.sh"
need openbox

VIEWER_TITLE="最小化——Tarvin抽题系统"
BUTTON_TITLE="课堂抽题悬浮按钮"
CARD_TITLE="课堂抽题"

slides_turned() {
    [ "$(xdotool getwindowname "$SLIDES" 2>/dev/null)" = "SlideShow $1" ]
}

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
XDG_CACHE_HOME="$SCRATCH/openbox-cache" openbox --sm-disable >"$SCRATCH/openbox.log" 2>&1 &
STARTED="$STARTED $!"
within 30 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    fail "openbox did not start: $(cat "$SCRATCH/openbox.log")"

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
BUTTON=$(window_titled "$BUTTON_TITLE")
sleep 2
has_focus "$SLIDES" || fail "the floating button took the keyboard from the slides"
[ -z "$(window_titled vurozo)" ] || fail "the main window came up with --float"
button_on_top || fail "the floating button is not seen above the full-screen slides (under it: $WINDOW)"

# A tap: the card, then the question by the clicker, closed by it again.
xdotool click 1
wait_title "$CARD_TITLE" 30 || fail "a tap on the floating button showed no card"
shown=no
for try in 1 2 3 4 5 6 7 8 9 10; do
    press Next
    if wait_title "$VIEWER_TITLE" 2; then
        shown=yes
        break
    fi
done
[ "$shown" = yes ] || fail "PageDown did not show the drawn question"
press Prior
within 30 sh -c '[ -z "$(xdotool search --onlyvisible --name "^$0\$" 2>/dev/null)" ]' "$VIEWER_TITLE" ||
    fail "PageUp did not close the question"
within 15 has_focus "$SLIDES" || fail "the slide show did not get the keyboard back"
press Next
within 10 slides_turned 1 || fail "the next PageDown did not reach the slides: $(xdotool getwindowname "$SLIDES")"
alive "$PROGRAM_PID" || fail "the program ended with its question: $(cat "$SCRATCH/run.log")"
button_on_top || fail "the floating button is not above the slides after the question (under it: $WINDOW)"
[ -z "$(window_titled vurozo)" ] || fail "the main window came up for the floating button's draw"

used=$(sqlite3 "$APP/tiku.mdb" "select count(*) from tiku where keyong")
[ "$used" = 1 ] || fail "$used questions are used after one draw"
lines=$(grep -c '' "$CSV")
[ "$lines" = 2 ] || fail "抽题记录.csv has $((lines - 1)) draws, not 1: $(cat "$CSV")"

home_left_alone
echo "PASS: under Wine the floating button stays above a full-screen slide show, draws without the main window and gives the slides the keyboard back"
