#!/bin/sh
# Access banks on Windows, under Wine: a generated Jet 4 bank in a data
# folder with a Chinese name is offered for conversion at start, converts
# with every question, and the original is kept byte for byte as
# tiku.mdb.bak; another bank added with --import-access is read and left
# exactly as it was.
#   access.sh <tarvin-VERSION-portable.zip> <VERSION> <wine-run.sh> <mkaccess.exe>
set -u
ZIP=$(realpath "$1")
VERSION=$2
WINE_RUN=$3
MKACCESS=$(realpath "$4")
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/common.sh"

make_scratch "${TMPDIR:-/tmp}"
new_prefix
start_x

(cd "$SCRATCH" && cmake -E tar xf "$ZIP") || fail "cannot unpack $ZIP"
APP="$SCRATCH/tarvin-$VERSION"
# The generator runs as the tests do, in this test's prefix.
mkaccess() {
    TARVIN_WINEPREFIX=$WINEPREFIX QT_QPA_PLATFORM=offscreen "$WINE_RUN" "$MKACCESS" "$@"
}
DATA="$SCRATCH/旧题库"
mkaccess sample "$(winepath -w "$DATA")" >"$SCRATCH/mkaccess.log" 2>&1 ||
    fail "mkaccess failed: $(cat "$SCRATCH/mkaccess.log")"
cp "$DATA/tiku.mdb" "$SCRATCH/original.mdb"
[ "$(head -c 4 "$SCRATCH/original.mdb" | od -An -tx1 | tr -d ' ')" = 00010000 ] || fail "mkaccess wrote no Access file"

start_program "$APP/tarvin.exe" --data-dir "$(winepath -w "$DATA")"
question=$(shown_box 提醒 120) || fail "no conversion question: $(cat "$SCRATCH/run.log")"
answer_box "$question" || fail "the conversion question stays" # 是, the default
within 120 another_titled 提醒 "$question" || fail "no report after the conversion"
# The program converts before it paints again, so the question stays mapped
# meanwhile and takes more than one Return: a Return it did not need may
# close the report as soon as it shows.
report=$(window_titled 提醒)
[ -z "$report" ] || answer_box "$report" || fail "the report stays"
wait_window "$PROGRAM_PID" "$SCRATCH/run.log"
cmp -s "$DATA/tiku.mdb.bak" "$SCRATCH/original.mdb" || fail "the Access file was not kept as it was"
questions=$(sqlite3 "$DATA/tiku.mdb" "select count(*) from tiku") || fail "the converted bank is not SQLite"
[ "$questions" -gt 100 ] || fail "only $questions questions were converted"
[ "$(sqlite3 "$DATA/tiku.mdb" "select count(*) from kemu")" -gt 1 ] || fail "the subjects were not converted"
close_main

# Another bank, added without a window: the file it reads stays as it was.
OTHER="$SCRATCH/其他/tiku.mdb"
mkdir -p "$SCRATCH/其他"
mkaccess bank "$(winepath -w "$OTHER")" --questions 20 >"$SCRATCH/mkaccess.log" 2>&1 ||
    fail "mkaccess failed: $(cat "$SCRATCH/mkaccess.log")"
cp "$OTHER" "$SCRATCH/other-original.mdb"
NEW="$SCRATCH/新题库"
report=$(wine "$APP/tarvin.exe" --data-dir "$(winepath -w "$NEW")" --import-access "$(winepath -w "$OTHER")" 2>&1 |
    tr -d '\r') || fail "--import-access failed: $report"
cmp -s "$OTHER" "$SCRATCH/other-original.mdb" || fail "--import-access changed the file it read"
[ "$(sqlite3 "$NEW/tiku.mdb" "select count(*) from tiku")" = 20 ] || fail "--import-access did not add 20: $report"

home_left_alone
echo "PASS: an Access bank converts under Wine and the originals stay byte for byte"
