#!/usr/bin/env bash
# Starts the client. When the development backend is built, it is started first on a free
# port and the client is pointed at it; it is stopped when the client exits.
#
# As root, the development world comes up first (scripts/dev-world.sh, run id "dev"): the
# backend with real exit and relay nodes and the client both run inside its client
# namespace, with a private /etc and no system bus, so nothing of this machine's routes,
# resolver or firewall changes. Everything is torn down when the client exits, and by the
# next start after a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
export BUILD_DIR

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

wait_for_port() {
  for _ in $(seq 1 100); do
    "$@" bash -c "(echo > /dev/tcp/127.0.0.1/$port) 2>/dev/null" && return 0
    sleep 0.1
  done
  return 1
}

if [ "$(id -u)" -ne 0 ] || [ -n "${VELMORA_BACKEND_URL:-}" ] || [ ! -x "$BUILD_DIR/devserver/velmora-world" ]; then
  server_pid=""
  cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true; }
  trap cleanup EXIT
  if [ "$(id -u)" -ne 0 ]; then
    echo "run-dev: not root: connecting stops with the administrator-rights message, since the tunnel," \
         "its routes and the development world's network namespaces need root (sudo make run)"
  fi
  if [ -x "$BUILD_DIR/devserver/velmora-devserver" ] && [ -z "${VELMORA_BACKEND_URL:-}" ]; then
    port=$(free_port)
    "$BUILD_DIR/devserver/velmora-devserver" --port "$port" --seed devserver/seed.json &
    server_pid=$!
    export VELMORA_BACKEND_URL="http://127.0.0.1:$port"
    wait_for_port env || true
    echo "run-dev: development backend on $VELMORA_BACKEND_URL (stopped when the client exits)"
  fi
  echo "run-dev: starting $BUILD_DIR/src/velmora"
  "$BUILD_DIR/src/velmora" "$@"
  exit $?
fi

# As root: the world, then the backend and the client inside its client namespace.
id=dev
client=velmora-$id-client
run_dir=/run/velmora-world-$id
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && sleep 1
  scripts/dev-world.sh down "$id" >/dev/null 2>&1 || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM
scripts/dev-world.sh up "$id"

port=$(free_port)
ip netns exec "$client" "$BUILD_DIR/devserver/velmora-devserver" --port "$port" --seed devserver/seed.json \
  --node-engine "$BUILD_DIR/src/velmora-engine" --world "velmora-$id-world" &
server_pid=$!
export VELMORA_BACKEND_URL="http://127.0.0.1:$port"
wait_for_port ip netns exec "$client" || { echo "run-dev: the development backend did not start" >&2; exit 1; }
echo "run-dev: development backend on $VELMORA_BACKEND_URL in $client, with real nodes in the world"

# The client's own mount namespace: /etc is an overlay whose resolver file it may replace,
# and with no system bus it never reaches the machine's systemd-resolved.
mkdir -p "$run_dir/etc-upper" "$run_dir/etc-work" "$run_dir/no-bus"
printf 'nameserver 1.1.1.1\n' >"$run_dir/resolv.conf"
echo "run-dev: starting $BUILD_DIR/src/velmora in $client"
ip netns exec "$client" unshare --mount --propagation private bash -c '
  set -e
  mount -t overlay velmora-etc -o "lowerdir=/etc,upperdir=$0/etc-upper,workdir=$0/etc-work" /etc
  rm -f /etc/resolv.conf && cp "$0/resolv.conf" /etc/resolv.conf
  [ -d /run/dbus ] && mount --bind "$0/no-bus" /run/dbus
  exec "$@"' "$run_dir" "$BUILD_DIR/src/velmora" "$@"
