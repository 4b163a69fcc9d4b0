#!/bin/sh
# Runs one end-to-end test on its own virtual X server, 1366x768 like a
# classroom PC unless XVFB_SCREEN names another (1920x1080x24).
exec xvfb-run -a -s "-screen 0 ${XVFB_SCREEN:-1366x768x24} -nolisten tcp" env QT_QPA_PLATFORM=xcb "$@"
