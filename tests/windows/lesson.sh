#!/bin/sh
# A lesson taught from slides, under Wine: a slide's link runs
# "tarvin.exe --draw [SUBJECT]", the program comes to the front and draws,
# the clicker's PageDown shows the question and PageUp closes it, and then the
# program is minimized so that the slide show has the keyboard again. Wine's
# Notepad stands in for the slide show, under a window manager (openbox),
# without which no window would hand the focus on. Each draw the class saw
# marks its question used and leaves one line in 抽题记录.csv.
#   lesson.sh <tarvin-VERSION-portable.zip> <VERSION>
set -u
ZIP=$(realpath "$1")
VERSION=$2
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/common.sh"
need openbox xprop

VIEWER_TITLE="最小化——Tarvin抽题系统"

# Where the keys go now, for a failure.
focus_report() {
    w=$(focused)
    echo "the focus is on $w ($(xdotool getwindowname "$w" 2>/dev/null || echo "no window of a program"))"
}

# What is on the screen when a step fails: under Wine that tells most.
screen_report() {
    for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        printf '%s "%s"; ' "$w" "$(xdotool getwindowname "$w" 2>/dev/null)"
    done
    focus_report
}

fail() {
    printf "FAIL: %s\n" "$*" >&2
    echo "  on the screen: $(screen_report)" >&2
    exit 1
}

# Faults after which the lesson can still go on are all told, then fail the test.
FAULTS=0
fault() {
    printf "FAIL: %s\n" "$*" >&2
    FAULTS=$((FAULTS + 1))
}

iconic() {
    xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'
}

# The slide show is shown and has the keyboard, as when the teacher clicks a slide.
focus_slides() {
    xdotool windowactivate --sync "$SLIDES" 2>/dev/null
    within 15 has_focus "$SLIDES" || fail "Notepad could not be given the focus: $(focus_report)"
}

make_scratch "${TMPDIR:-/tmp}"
new_prefix
start_x
start_openbox

# A first run makes the bank; two subjects then get the zip's sample pictures.
portable_with_bank "$ZIP" "$VERSION"
sqlite3 "$APP/tiku.mdb" "insert into kemu (name) values ('语文'), ('数学');
    insert into tiku (kemu, tihao, tihaoid, lujing) values
        ('语文', '语文01', '01', '示例题库\\示例01.jpg'),
        ('语文', '语文02', '02', '示例题库\\示例02.jpg'),
        ('数学', '数学01', '01', '示例题库\\示例03.jpg'),
        ('数学', '数学02', '02', '示例题库\\示例04.jpg'),
        ('数学', '数学03', '03', '示例题库\\示例05.jpg');" || fail "cannot add questions"

wine notepad >"$SCRATCH/notepad.log" 2>&1 &
STARTED="$STARTED $!"
within 60 sh -c '[ -n "$(xdotool search --onlyvisible --class "^notepad\\.exe\$" 2>/dev/null)" ]' ||
    fail "Notepad did not show its window"
SLIDES=$(xdotool search --onlyvisible --class '^notepad\.exe$' | tail -n 1)

# The program, shown and asked for a draw, has the focus; the clicker shows
# and closes the question; then the program is minimized and the slides have
# the keys.
draw_view_and_back() {
    MAIN=$(window_titled vurozo)
    within 15 has_focus "$MAIN" || fail "$1: the program did not get the focus: $(focus_report)"
    sleep 4 # the numbers roll, then settle
    press Next
    wait_title "$VIEWER_TITLE" 30 || fail "$1: PageDown did not show the drawn question"
    press Prior
    within 30 sh -c '[ -z "$(xdotool search --onlyvisible --name "^$0\$" 2>/dev/null)" ]' "$VIEWER_TITLE" ||
        fail "$1: PageUp did not close the question"
    within 15 iconic "$MAIN" || fail "$1: the main window was not minimized after the question closed"
    alive "$PROGRAM_PID" || fail "$1: the program ended instead of being minimized: $(cat "$SCRATCH/run.log")"
    within 15 has_focus "$SLIDES" || fault "$1: the slide show did not get the focus back: $(focus_report)"
}

# What the record of draws holds: one line for each question marked used,
# all of 数学, viewed, with the question's picture.
check_record() {
    draws=$1
    [ "$(head -c 3 "$CSV" | od -An -tx1 | tr -d ' \n')" = efbbbf ] || fail "抽题记录.csv does not start with a BOM"
    lines=$(grep -c '' "$CSV")
    [ "$(grep -c "$(printf '\r')\$" "$CSV")" = "$lines" ] || fail "抽题记录.csv has lines not ended by CR LF"
    [ "$(head -n 1 "$CSV" | tail -c +4 | tr -d '\r')" = 时间,科目,题目,标记已抽,显示图片,图片文件 ] ||
        fail "抽题记录.csv starts with: $(head -n 1 "$CSV")"
    [ "$lines" = $((draws + 1)) ] || fail "抽题记录.csv has $((lines - 1)) draws, not $draws: $(cat "$CSV")"
    tail -n +2 "$CSV" | tr -d '\r' | cut -d, -f1 | grep -Evx '[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}' &&
        fail "a draw's time in 抽题记录.csv is not written as yyyy-MM-dd HH:mm:ss"
    used=$(sqlite3 -separator , "$APP/tiku.mdb" \
        "select kemu, tihao, '是', '是', lujing from tiku where keyong" | sort)
    [ "$(printf '%s\n' "$used" | grep -c '^数学,')" = "$draws" ] ||
        fail "after $draws draws of 数学 these questions are used: $used"
    [ "$(tail -n +2 "$CSV" | tr -d '\r' | cut -d, -f2- | sort)" = "$used" ] ||
        fail "抽题记录.csv does not tell the draws of $used: $(cat "$CSV")"
}

# No copy runs: the link starts the program, which draws from the subject named.
focus_slides
start_program "$APP/tarvin.exe" --draw 数学
wait_window "$PROGRAM_PID" "$SCRATCH/run.log"
draw_view_and_back "--draw 数学 starting the program"
check_record 1

# The copy runs, minimized by that draw: the link's start hands the draw to it
# and ends; the running copy comes to the front and draws from the subject it
# showed last.
focus_slides
started=$(date +%s)
timeout 60 wine "$APP/tarvin.exe" --draw >"$SCRATCH/handover.log" 2>&1
status=$?
took=$(($(date +%s) - started))
[ "$status" = 0 ] || fail "--draw to the running copy ended with $status: $(cat "$SCRATCH/handover.log")"
[ "$took" -le 20 ] || fail "--draw to the running copy took $took s to hand the draw over"
wait_title vurozo 30 || fail "the running copy did not show its window again: $(cat "$SCRATCH/run.log")"
draw_view_and_back "--draw handed to the running copy"
check_record 2

# A subject the bank does not have: told in a box, and nothing drawn, though
# 数学 still has a question to draw.
timeout 60 wine "$APP/tarvin.exe" --draw=不存在 >"$SCRATCH/handover.log" 2>&1 ||
    fail "--draw=不存在 to the running copy failed: $(cat "$SCRATCH/handover.log")"
box=$(shown_box 提醒 30) || fail "no box told of the unknown subject"
answer_box "$box" || fail "the box of the unknown subject did not close"
sleep 3 # time enough for a draw that should not be
wait_title vurozo 30 || fail "the main window is not shown after the box"
# Closing sets aside a draw not viewed, as a line of the record.
close_main
check_record 2

[ "$FAULTS" = 0 ] || exit 1
home_left_alone
echo "PASS: a slide's --draw under Wine starts or reaches the program, which draws, shows, records and gives the slides back the keyboard"
