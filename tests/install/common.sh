# Shared by the install tests (POSIX sh, sourced): a scratch folder, a private
# X server, the program's window, and stopping everything started here.

SKIP=77
STARTED=""

fail() {
    printf "FAIL: %s\n" "$*" >&2
    exit 1
}

# Skips the test when a tool is missing; `tools/dev test` installs them all.
need() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || {
            echo "SKIP: $tool is not installed"
            exit "$SKIP"
        }
    done
}

# True while the process runs. A child that exited but has not been waited
# for still answers kill -0, so its state is read instead.
alive() {
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    state=${stat##*) }
    state=${state%% *}
    [ "$state" != Z ] && [ "$state" != X ]
}

gone() {
    ! alive "$1"
}

# Polls up to $1 seconds for the command after it to succeed.
within() {
    limit=$1
    shift
    waited=0
    until "$@"; do
        [ "$waited" -ge "$limit" ] && return 1
        sleep 1
        waited=$((waited + 1))
    done
}

stop() {
    for pid in "$@"; do
        alive "$pid" && kill "$pid" 2>/dev/null
    done
    for pid in "$@"; do
        within 20 gone "$pid" || kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    return 0
}

cleanup() {
    # The programs first, then their X server.
    stop $STARTED
    [ -n "${XVFB_PID:-}" ] && stop "$XVFB_PID"
    [ -n "${SCRATCH:-}" ] && rm -rf "$SCRATCH"
}

# Makes $SCRATCH and arranges that everything is stopped and removed on exit.
make_scratch() {
    SCRATCH=$(mktemp -d "$1/tarvin-install.XXXXXX") || fail "no scratch folder"
    trap cleanup EXIT
    trap 'exit 1' HUP INT TERM
}

# A private X server on a free display, which any local user may use (-ac):
# xvfb-run's authority file would be readable by its starter only. It must not
# reset when its last client leaves (as after each xdotool call), since it
# refuses connections while it does.
start_x() {
    : >"$SCRATCH/display"
    Xvfb -displayfd 3 -screen 0 1366x768x24 -ac -nolisten tcp -noreset 3>"$SCRATCH/display" >"$SCRATCH/xvfb.log" 2>&1 &
    XVFB_PID=$!
    within 60 grep -q '[0-9]' "$SCRATCH/display" || {
        cat "$SCRATCH/xvfb.log" >&2
        fail "Xvfb did not start"
    }
    DISPLAY=:$(tr -d '\n' <"$SCRATCH/display")
    export DISPLAY
}

# The main window is up: mapped and titled as the program titles it.
window_shown() {
    xdotool search --onlyvisible --name '^vurozo$' >/dev/null 2>&1
}

# Waits for the main window of the program started as $1, for a while: the
# machine may be slow. Fails at once if the program ends first.
wait_window() {
    waited=0
    until window_shown; do
        alive "$1" || fail "the program ended before its window appeared: $(cat "$2")"
        [ "$waited" -ge 180 ] && fail "no window titled vurozo within 180 s: $(cat "$2")"
        sleep 1
        waited=$((waited + 1))
    done
}

# Runs $PROGRAM as the user under test with nothing of this environment but
# what is named here: $USER_HOME, $RUNTIME and $USER_TMP as its home, runtime
# and temporary folders, the display only when $SHOW_ON is set, $EXTRA_ENV,
# and $AS_USER before it to change user. Under timeout for $1 seconds, or in
# place of the calling (background) shell for "bg".
SHOW_ON=""
EXTRA_ENV=""
AS_USER=""
as_user() {
    limit=$1
    shift
    set -- env -i HOME="$USER_HOME" PATH=/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR="$RUNTIME" TMPDIR="$USER_TMP" \
        ${SHOW_ON:+DISPLAY=$SHOW_ON} ${SHOW_ON:+QT_QPA_PLATFORM=xcb} $EXTRA_ENV $AS_USER "$PROGRAM" "$@"
    [ "$limit" = bg ] && exec "$@"
    timeout "$limit" "$@"
}

# Makes the home, runtime and temporary folders of the user under test.
make_user_folders() {
    USER_HOME="$SCRATCH/home"
    RUNTIME="$SCRATCH/runtime"
    USER_TMP="$SCRATCH/tmp"
    mkdir "$USER_HOME" "$RUNTIME" "$USER_TMP" || fail "cannot make the user's folders"
    chmod 700 "$RUNTIME" "$USER_TMP"
}

# The line of --help that names the data folder, without a trailing slash.
data_folder_line() {
    LC_ALL=C grep '^数据文件夹：' | sed 's:/*$::'
}
