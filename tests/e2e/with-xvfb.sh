#!/bin/sh
# Runs one end-to-end test on its own virtual X server, 1366x768 like a
# classroom PC.
exec xvfb-run -a -s "-screen 0 1366x768x24 -nolisten tcp" env QT_QPA_PLATFORM=xcb "$@"
