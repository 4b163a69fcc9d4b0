#!/bin/sh
# Rebuilds, from Qt's qtbase source, the two Qt builds that the Windows build
# of the program uses, so that the project never rests on a binary it cannot
# make again: host tools for this Linux machine (moc, rcc, uic; no GUI), then
# qtbase for 64-bit Windows with MinGW-w64 (POSIX threads), shared, Release.
# Usage: build-qt-windows.sh QTBASE_SOURCE HOST_PREFIX WINDOWS_PREFIX SCRATCH
# Takes about 15 + 35 minutes on two cores.
set -eu
SRC=$(realpath "$1")
HOST=$(realpath -m "$2")
TARGET=$(realpath -m "$3")
SCRATCH=$(realpath -m "$4")
JOBS=${JOBS:-$(nproc)}
[ -f "$SRC/.cmake.conf" ] || { echo "not a qtbase source tree: $SRC" >&2; exit 2; }
mkdir -p "$SCRATCH" "$TARGET"

# Neither side needs these; bundled third-party code only, so nothing of
# the build machine leaks into the Windows build. SQL is off: the program
# uses SQLite directly. qmake is off on both sides, or the Windows side asks
# for the host's.
COMMON="-DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_BENCHMARKS=OFF -DQT_BUILD_MANUAL_TESTS=OFF
 -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF -DFEATURE_icu=OFF
 -DFEATURE_zstd=OFF -DFEATURE_glib=OFF -DFEATURE_qmake=OFF -DFEATURE_system_zlib=OFF
 -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF -DQT_UNITY_BUILD=ON"

# shellcheck disable=SC2086
cmake -G Ninja -S "$SRC" -B "$SCRATCH/host" -DCMAKE_INSTALL_PREFIX="$HOST" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=ON $COMMON -DFEATURE_gui=OFF -DFEATURE_network=OFF -DFEATURE_testlib=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_androiddeployqt=OFF -DFEATURE_libudev=OFF -DFEATURE_journald=OFF \
    -DFEATURE_lttng=OFF -DFEATURE_backtrace=OFF
cmake --build "$SCRATCH/host" --parallel "$JOBS"
cmake --install "$SCRATCH/host"

TOOLCHAIN="$TARGET/mingw-w64-x86_64-posix.cmake"
cp "$(dirname "$0")/mingw-w64-x86_64-posix.cmake" "$TOOLCHAIN"
# Debian's MinGW GCC 12 stops with an internal error on stack clash
# protection, and its runtime lacks the stack protector's symbols. Direct2D
# stays on: Qt 6.8's DirectWrite needs it. No OpenGL (the raster engine
# serves), no TLS, no accessibility (MinGW-w64 10's UI Automation headers
# lack what Qt needs).
# shellcheck disable=SC2086
cmake -G Ninja -S "$SRC" -B "$SCRATCH/windows" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DQT_HOST_PATH="$HOST" \
    -DCMAKE_INSTALL_PREFIX="$TARGET" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON $COMMON \
    -DFEATURE_pkg_config=OFF -DFEATURE_stack_clash_protection=OFF -DFEATURE_stack_protector=OFF \
    -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_direct2d1_1=OFF -DFEATURE_ssl=OFF -DFEATURE_schannel=OFF \
    -DFEATURE_networklistmanager=OFF -DFEATURE_accessibility=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_textmarkdownreader=OFF -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_network=ON \
    -DFEATURE_localserver=ON -DFEATURE_testlib=ON -DFEATURE_concurrent=ON -DFEATURE_png=ON -DFEATURE_jpeg=ON
cmake --build "$SCRATCH/windows" --parallel "$JOBS"
cmake --install "$SCRATCH/windows"
