#!/usr/bin/env bash
# Runs a command with DISPLAY set to a virtual X server of its own, and stops the server
# afterwards, whatever the command's outcome. The command's exit status is the script's.
#   scripts/with-xvfb.sh ctest --test-dir build -R e2e
# KOBU_XVFB_SCREEN sets the screen's size and depth (default 1280x1024x24).
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 command [arguments...]" >&2
  exit 2
fi
if ! command -v Xvfb >/dev/null; then
  echo "with-xvfb: Xvfb is not installed (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

workdir=$(mktemp -d)
xvfb_pid=""
stop_server() {
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$workdir"
}
trap stop_server EXIT
trap 'exit 130' INT TERM

# -displayfd: the server picks a free display number itself and writes it once it accepts
# connections, so neither a race with another server nor a guess is involved.
mkfifo "$workdir/display"
Xvfb -displayfd 3 -screen 0 "${KOBU_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset \
  3>"$workdir/display" >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!

display=""
if ! read -r -t 30 display <"$workdir/display" || [ -z "$display" ]; then
  echo "with-xvfb: Xvfb did not start:" >&2
  cat "$workdir/xvfb.log" >&2 || true
  exit 1
fi

status=0
DISPLAY=":$display" "$@" || status=$?
exit "$status"
