#!/usr/bin/env bash
# Runs the window test on its own Xvfb display with the X platform (whatever the caller set),
# and skips (status 77) on a machine without Xvfb or xdotool.
set -u
test_binary="$1"
for tool in xvfb-run xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
exec xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb "$test_binary"
