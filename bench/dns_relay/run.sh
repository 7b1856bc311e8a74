#!/usr/bin/env bash
# Builds and runs the DNS relay benchmark. dnsmasq (the relay we compare with) comes from
# dnsmasq-base: the program only, without a system service that would take port 53.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! command -v dnsmasq >/dev/null 2>&1 && [ ! -x /usr/sbin/dnsmasq ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends dnsmasq-base
fi
[ -f build/build.ninja ] || cmake --preset default
cmake --build --preset default --target bench_dns_relay
exec build/bench/dns_relay/bench_dns_relay
