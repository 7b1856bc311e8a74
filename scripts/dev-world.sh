#!/usr/bin/env bash
# The development world, as root: network namespaces on this machine that stand for the
# internet the client sees. Nothing of the machine's own routes, resolver or firewall changes.
#
#   dev-world.sh up ID [CLIENT_PID]   bring the world up (cleaning up a crashed run of ID first)
#   dev-world.sh down ID              tear it down
#
# velmora-ID-world   the game servers, the name server (1.1.1.1) and the internet baseline's
#                    target (8.8.8.8); the backend's nodes (--world) link into it
#                    (198.18.N.0/30) and forward with source translation.
# velmora-ID-client  where the client and the backend run, reaching the world directly over
#                    vmdID (192.0.2.2/24, gateway 192.0.2.1) with the seed's direct delay and
#                    loss. With CLIENT_PID the link goes into that process's namespace instead.
#
# ID: letters and digits, at most 10, so that every link name fits the kernel's 15 bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
SEED=${VELMORA_SEED:-devserver/seed.json}

command=${1:-}
id=${2:-}
client_pid=${3:-}
if [[ ! "$command" =~ ^(up|down)$ || ! "$id" =~ ^[A-Za-z0-9]{1,10}$ ]]; then
  echo "usage: $0 up|down ID [CLIENT_PID]  (ID: letters and digits, at most 10)" >&2
  exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "dev-world: the world is made of network namespaces, which needs root" >&2
  exit 1
fi

world="velmora-$id-world"
client="velmora-$id-client"
run_dir="/run/velmora-world-$id"

# Node namespaces a backend left behind when it was killed: no engine runs in them any more
# and the backend whose pid starts their tag is gone (a live backend's nodes stay).
collect_orphan_nodes() {
  local name pid
  for name in $(ip netns list 2>/dev/null | awk '{print $1}' | grep -E '^velmora-node-[0-9]+n[0-9]+$' || true); do
    pid=${name#velmora-node-}
    pid=${pid%%n*}
    [ -d "/proc/$pid" ] && continue
    [ -z "$(ip netns pids "$name" 2>/dev/null)" ] && ip netns del "$name" 2>/dev/null || true
  done
}

down() {
  if [ -f "$run_dir/world.pid" ]; then
    kill "$(cat "$run_dir/world.pid")" 2>/dev/null || true
    sleep 0.2
  fi
  ip netns pids "$world" 2>/dev/null | xargs -r kill 2>/dev/null || true
  ip netns del "$world" 2>/dev/null || true
  if ip netns list 2>/dev/null | awk '{print $1}' | grep -qx "$client"; then
    ip netns pids "$client" | xargs -r kill 2>/dev/null || true
    ip netns del "$client" || true
  fi
  ip link del "vmd$id" 2>/dev/null || true
  collect_orphan_nodes
  rm -rf "$run_dir"
}

if [ "$command" = down ]; then
  down
  echo "dev-world: $world is down"
  exit 0
fi

down # a crashed run of the same id
mkdir -p "$run_dir"
ip netns add "$world"
if [ -n "$client_pid" ]; then
  client_target=$client_pid
else
  ip netns add "$client"
  ip -n "$client" link set lo up
  client_target=$client
fi
ip link add "vmd$id" netns "$client_target" type veth peer name "vmw$id" netns "$world"
ip -n "$world" addr add 192.0.2.1/24 dev "vmw$id"
ip -n "$world" link set "vmw$id" up
client_ip() { if [ -n "$client_pid" ]; then nsenter -t "$client_pid" -n ip "$@"; else ip -n "$client" "$@"; fi; }
client_ip addr add 192.0.2.2/24 dev "vmd$id"
client_ip link set "vmd$id" up
client_ip route replace default via 192.0.2.1 dev "vmd$id"

ip netns exec "$world" "$BUILD_DIR/devserver/velmora-world" --seed "$SEED" --direct-link "vmw$id" \
  >"$run_dir/world.log" 2>&1 &
echo $! >"$run_dir/world.pid"
for _ in $(seq 1 100); do
  grep -q "velmora-world: ready" "$run_dir/world.log" && break
  if ! kill -0 "$(cat "$run_dir/world.pid")" 2>/dev/null; then
    cat "$run_dir/world.log" >&2
    down
    echo "dev-world: the world's servers did not start" >&2
    exit 1
  fi
  sleep 0.1
done
cat "$run_dir/world.log"
echo "dev-world: $world is up; the client's way out is vmd$id"
