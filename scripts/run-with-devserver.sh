#!/usr/bin/env bash
# Starts the stand-in server on a free port of 127.0.0.1, runs the given
# command with QIRO_SERVER_URL pointing at it, and stops the server when the
# command ends (also on Ctrl-C).
#
#   scripts/run-with-devserver.sh DEVSERVER STATE_DIR COMMAND [ARGS...]
#
# With COMMAND "-" it only runs the server, until Ctrl-C.
set -euo pipefail

devserver=$1
state_dir=$2
shift 2
mkdir -p "$state_dir"

url_file=$(mktemp)
"$devserver" --state-dir "$state_dir" --port 0 >"$url_file" &
server_pid=$!
cleanup() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  rm -f "$url_file"
}
trap cleanup EXIT INT TERM

for _ in $(seq 1 100); do
  [ -s "$url_file" ] && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "run-with-devserver: the server did not start" >&2
    exit 1
  fi
  sleep 0.1
done
url=$(head -n 1 "$url_file")
if [ -z "$url" ]; then
  echo "run-with-devserver: the server printed no address" >&2
  exit 1
fi
echo "stand-in server at $url (state in $state_dir)" >&2

if [ "${1:-}" = "-" ]; then
  wait "$server_pid"
else
  QIRO_SERVER_URL=$url "$@"
fi
