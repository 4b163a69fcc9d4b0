#!/bin/sh
# Runs the benchmark suite against a build directory: prints the table and
# the JSON, and writes the JSON to <build dir>/bench-results.json.
#
#   bench/run.sh <build dir>
#
# The suite runs under its own virtual X server with a 1366x768 screen (the
# classroom PCs' size), so windows are mapped, exposed and painted as on a
# desktop, and a window manager or another screen of the developer's machine
# does not change the figures. Without xvfb-run it falls back to Qt's
# offscreen platform and says so. BENCH_DISPLAY=current uses $DISPLAY instead.
set -eu
if [ $# -ne 1 ]; then
    echo "usage: bench/run.sh <build dir>" >&2
    exit 2
fi
BUILD=$(cd "$1" && pwd)
cmake --build "$BUILD" --target bench_suite bench_floor -j 2 >/dev/null
SUITE="$BUILD/bench/bench_suite"
FLOOR="$BUILD/bench/bench_floor"
JSON="$BUILD/bench-results.json"

if [ "${BENCH_DISPLAY:-}" = current ] && [ -n "${DISPLAY:-}" ]; then
    exec "$SUITE" --floor "$FLOOR" --json "$JSON"
fi
if command -v xvfb-run >/dev/null 2>&1 && command -v Xvfb >/dev/null 2>&1; then
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM
    exec xvfb-run -a -s "-screen 0 1366x768x24" "$SUITE" --floor "$FLOOR" --json "$JSON"
fi
echo "bench: xvfb-run not found; running on Qt's offscreen platform (its screen is not 1366x768)" >&2
QT_QPA_PLATFORM=offscreen exec "$SUITE" --floor "$FLOOR" --json "$JSON"
