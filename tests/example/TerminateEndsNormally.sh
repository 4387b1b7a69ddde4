#!/usr/bin/env bash
# SIGTERM (and SIGINT) end the program through its event loop: it closes its window and exits
# with status 0, instead of dying by the signal (status 143).
set -u
program="$1"
for sig in TERM INT; do
  QT_QPA_PLATFORM=offscreen "$program" &
  pid=$!
  # Time for the start-up and the window to come up.
  sleep 2
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "the program ended before the signal"
    exit 1
  fi
  kill -"$sig" "$pid"
  wait "$pid"
  status=$?
  if [ "$status" -ne 0 ]; then
    echo "SIG$sig: exit status $status"
    exit 1
  fi
done
echo "both signals ended the program normally"
