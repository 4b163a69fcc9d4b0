#!/bin/sh
# The end of a Windows session under Wine (wineboot --end-session, as a
# log-out or shutdown sends WM_QUERYENDSESSION and WM_ENDSESSION): the program
# ends as by its ×, so the number the class saw gets its line in 抽题记录.csv
# before the system ends the process, and the next start shows its window.
#   ending.sh <tarvin-VERSION-portable.zip> <VERSION>
set -u
ZIP=$(realpath "$1")
VERSION=$2
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/common.sh"

make_scratch "${TMPDIR:-/tmp}"
new_prefix
start_x

portable_with_bank "$ZIP" "$VERSION"
sqlite3 "$APP/tiku.mdb" "insert into kemu (name) values ('数学');
    insert into tiku (kemu, tihao, tihaoid, lujing) values
        ('数学', '数学01', '01', '示例题库\\示例01.jpg'),
        ('数学', '数学02', '02', '示例题库\\示例02.jpg');" || fail "cannot add questions"

# The draw a slide asks for; its number stands, not viewed.
start_program "$APP/tarvin.exe" --draw 数学
wait_window "$PROGRAM_PID" "$SCRATCH/run.log"
sleep 5
[ -e "$CSV" ] && fail "a line was written before the draw was set aside: $(cat "$CSV")"

timeout 120 wineboot --end-session >"$SCRATCH/wineboot.log" 2>&1 ||
    fail "wineboot --end-session failed: $(cat "$SCRATCH/wineboot.log")"
within 60 gone "$PROGRAM_PID" || fail "the program still runs after the end of the session"
[ "$(tail -n +2 "$CSV" 2>/dev/null | grep -c '^')" = 1 ] ||
    fail "抽题记录.csv after the end of the session: $(cat "$CSV" 2>/dev/null || echo "no file")"
tail -n 1 "$CSV" | grep -q ',数学,数学0[12],否,否,' || fail "the drawn question's line: $(tail -n 1 "$CSV")"

# The lock of the ended process holds nothing up in the next session (Wine's
# ended one is not left to run on).
wineserver -k
wineserver -w
start_program "$APP/tarvin.exe"
wait_window "$PROGRAM_PID" "$SCRATCH/run.log"
close_main

echo "PASS: the end of a Windows session ends the program as its × does, with the record written"
