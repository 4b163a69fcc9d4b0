#!/bin/sh
# The portable zip under Wine: unpacked into a folder with a Chinese name (a
# USB stick), the program starts, writes its bank beside itself and not in
# AppData, prints its version where its output goes, and draws a question
# with the clicker's keys: the viewer opens and the question counts as used.
#   portable.sh <tarvin-VERSION-portable.zip> <VERSION>
set -u
ZIP=$(realpath "$1")
VERSION=$2
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/common.sh"

make_scratch "${TMPDIR:-/tmp}"
new_prefix
start_x

STICK="$SCRATCH/U盘"
mkdir -p "$STICK"
(cd "$STICK" && cmake -E tar xf "$ZIP") || fail "cannot unpack $ZIP"
APP="$STICK/tarvin-$VERSION"
[ -f "$APP/tarvin.exe" ] || fail "no tarvin.exe at the top of the zip's folder"

out=$(wine "$APP/tarvin.exe" --version 2>&1 | tr -d '\r')
[ "$out" = "tarvin $VERSION" ] || fail "--version printed: $out"

start_program "$APP/tarvin.exe"
wait_window "$PROGRAM_PID" "$SCRATCH/run.log"
within 30 test -s "$APP/tiku.mdb" || fail "no tiku.mdb beside the program: $(ls "$APP")"
APPDATA_DIR=$(user_folder APPDATA)
[ -e "$APPDATA_DIR/tarvin" ] && fail "a portable copy wrote into $APPDATA_DIR/tarvin"
close_main

# A subject with three of the sample pictures, as the batch import files them.
sqlite3 "$APP/tiku.mdb" "insert into kemu (name) values ('示例');
    insert into tiku (kemu, tihao, tihaoid, lujing) values
        ('示例', '示例01', '01', '示例题库\\示例01.jpg'),
        ('示例', '示例02', '02', '示例题库\\示例02.jpg'),
        ('示例', '示例03', '03', '示例题库\\示例03.jpg');" || fail "cannot add questions"

start_program "$APP/tarvin.exe"
wait_window "$PROGRAM_PID" "$SCRATCH/run.log"
MAIN=$(window_titled vurozo)
click_in "$MAIN" $((1 + 408 + 100)) $((37 + 145 + 40)) # 抽题管理
press Next                                               # 开始抽题
sleep 4                                                  # the numbers roll, then settle
press Next                                               # 查看题目
wait_title "最小化——Tarvin抽题系统" 30 || fail "the viewer did not open"
VIEWER=$(window_titled "最小化——Tarvin抽题系统")
geometry=$(xdotool getwindowgeometry "$VIEWER" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "1366x768" ] || fail "the viewer is $geometry, not full screen"
press Escape
within 30 sh -c '! xdotool search --onlyvisible --name "^最小化——Tarvin抽题系统\$" >/dev/null' ||
    fail "Esc did not close the viewer"
used=$(sqlite3 "$APP/tiku.mdb" "select count(*) from tiku where keyong")
[ "$used" = 1 ] || fail "$used questions are marked used after one draw"
close_main

home_left_alone
echo "PASS: the portable program keeps its bank beside itself and draws under Wine"
