#!/usr/bin/env bash
# Starts the client. When the development backend is built, it is started first on a free
# port and the client is pointed at it; it is stopped when the client exits.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}

server_pid=""
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true; }
trap cleanup EXIT

if [ -x "$BUILD_DIR/devserver/velmora-devserver" ] && [ -z "${VELMORA_BACKEND_URL:-}" ]; then
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  "$BUILD_DIR/devserver/velmora-devserver" --port "$port" --seed devserver/seed.json &
  server_pid=$!
  export VELMORA_BACKEND_URL="http://127.0.0.1:$port"
  for _ in $(seq 1 50); do
    (echo > /dev/tcp/127.0.0.1/"$port") 2>/dev/null && break
    sleep 0.1
  done
  echo "run-dev: development backend on $VELMORA_BACKEND_URL (stopped when the client exits)"
fi

echo "run-dev: starting $BUILD_DIR/src/velmora"

"$BUILD_DIR/src/velmora" "$@"
