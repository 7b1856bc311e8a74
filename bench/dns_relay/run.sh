#!/usr/bin/env bash
# Builds and runs the DNS relay benchmark; `run.sh dnsperf` loads the relays with dnsperf.
# dnsmasq (the relay we compare with) comes from dnsmasq-base: the program only, without a
# system service that would take port 53.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install-deps.sh
[ -f build/build.ninja ] || cmake --preset default
cmake --build --preset default --target bench_dns_relay
exec build/bench/dns_relay/bench_dns_relay "$@"
