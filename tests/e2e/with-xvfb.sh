#!/bin/sh
# Runs one end-to-end test on its own virtual X server, 1366x768 like a
# classroom PC unless XVFB_SCREEN names another (1920x1080x24). The test and
# the programs it starts keep their settings and caches (the running copy's
# lock among them) in a folder of their own, removed afterwards, so the
# user's home is left as it was.
own=$(mktemp -d "${TMPDIR:-/tmp}/tarvin-e2e-home.XXXXXX") || exit 1
XDG_CONFIG_HOME=$own/config XDG_CACHE_HOME=$own/cache \
    xvfb-run -a -s "-screen 0 ${XVFB_SCREEN:-1366x768x24} -nolisten tcp" env QT_QPA_PLATFORM=xcb "$@"
status=$?
rm -rf "$own"
exit $status
