#!/bin/sh
# A copy of the program in a writable folder of its own, with no installed
# files beside it, keeps its data in that folder; --data-dir moves it.
#   portable.sh <tarvin executable> <folder with its files>
set -u
EXE=$1
FILES=$2
. "$(dirname "$0")/common.sh"

need Xvfb xdotool timeout
make_scratch "${TMPDIR:-/tmp}"

make_user_folders
APP="$SCRATCH/app"
mkdir "$APP"
cp "$EXE" "$APP/tarvin" || fail "cannot copy $EXE"
cp -R "$FILES/main.jpg" "$FILES/guide.html" "$FILES/示例题库" "$APP/" || fail "cannot copy the files of $FILES"
cd "$SCRATCH" || fail "cannot enter $SCRATCH"
PROGRAM="$APP/tarvin"
USER_DATA="$USER_HOME/.local/share/tarvin"

start_x
SHOW_ON=$DISPLAY

# Starts the copy with the given arguments, waits for its window and for the
# database in $1, then stops it.
run_until_bank_in() {
    folder=$1
    shift
    as_user bg "$@" >"$SCRATCH/run.log" 2>&1 &
    pid=$!
    STARTED=$pid
    wait_window "$pid" "$SCRATCH/run.log"
    within 30 test -s "$folder/tiku.mdb" || fail "no tiku.mdb in $folder: $(ls -A "$folder")"
    stop "$pid"
    STARTED=""
}

OTHER="$SCRATCH/other"
mkdir "$OTHER"
run_until_bank_in "$OTHER" --data-dir "$OTHER"
[ -e "$APP/tiku.mdb" ] && fail "with --data-dir the database was still written beside the program"

run_until_bank_in "$APP"
[ -e "$USER_DATA" ] && fail "a portable copy wrote into $USER_DATA"

SHOW_ON=""
help=$(as_user 60 --help) || fail "--help failed"
[ "$(printf '%s\n' "$help" | data_folder_line)" = "数据文件夹：$APP" ] || fail "--help does not name $APP: $help"

echo "PASS: the portable copy keeps its data beside it, or in --data-dir"
