#!/bin/sh
# The portable Windows program's start under Wine beside the Linux build's,
# measured in one run on one virtual X server: from the start to the main
# window shown, the median of several starts of each, each in a fresh data
# folder. For information: Wine is not Windows, and its own start (the Wine
# server and the prefix already up) is part of the figure.
#   bench/windows-startup.sh <Linux tarvin> <Windows program folder> [starts]
set -eu
LINUX=$(realpath "$1")
WINDOWS=$(realpath "$2")
RUNS=${3:-7}
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../tests/install/common.sh"
need Xvfb xdotool wine wineserver
make_scratch "${TMPDIR:-/tmp}"
export WINEPREFIX="$SCRATCH/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
trap 'wineserver -k 2>/dev/null; cleanup' EXIT
"$HERE/../tests/windows/wine-prefix.sh" "$WINEPREFIX"
start_x
wineserver -p # the Wine server stays up between starts, as on a desktop session

now_ms() { date +%s%3N; }

# Milliseconds from starting "$@" to its main window, then the program ends.
once() {
    begin=$(now_ms)
    "$@" >/dev/null 2>&1 &
    pid=$!
    until window_shown; do sleep 0.02; done
    end=$(now_ms)
    kill "$pid" 2>/dev/null
    within 20 gone "$pid" || kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    wineserver -p
    within 20 sh -c '! xdotool search --onlyvisible --name "^vurozo\$" >/dev/null 2>&1' || true
    echo $((end - begin))
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

series() {
    i=0
    while [ "$i" -lt "$RUNS" ]; do
        data="$SCRATCH/data-$1-$i"
        mkdir -p "$data"
        shift_args=$1
        if [ "$shift_args" = linux ]; then
            QT_QPA_PLATFORM=xcb once "$LINUX" --data-dir "$data"
        else
            once wine "$WINDOWS/tarvin.exe" --data-dir "$(winepath -w "$data")"
        fi
        i=$((i + 1))
    done | median
}

linux=$(series linux)
wine_ms=$(series windows)
echo "start to main window, median of $RUNS starts:"
echo "  Linux build:            $linux ms"
echo "  Windows build on Wine:  $wine_ms ms"
awk -v w="$wine_ms" -v l="$linux" 'BEGIN { printf "  ratio Wine/Linux:       %.1f\n", w / l }'
