target_sources(velmora_core PRIVATE
  latency/find_gateway.h latency/find_gateway.cpp
  latency/gateway_info.h
  latency/link_advice.h latency/link_advice.cpp
  latency/link_check.h latency/link_check.cpp
  latency/link_kind.h latency/link_kind.cpp
  latency/link_verdict.h latency/link_verdict.cpp
  latency/live_ping.h latency/live_ping.cpp
  latency/monitor_palette.h
  latency/outlier_median.h latency/outlier_median.cpp
  latency/icmp_ping.h latency/icmp_ping.cpp
  latency/live_target_probe.h latency/live_target_probe.cpp
  latency/paced_series.h latency/paced_series.cpp
  latency/ping_probe.h latency/ping_probe.cpp
  latency/ping_quality.h latency/ping_quality.cpp
  latency/ping_reading.h latency/ping_reading.cpp
  latency/ping_summary.h latency/ping_summary.cpp
  latency/precise_sleep.h latency/precise_sleep.cpp
  latency/route_order.h latency/route_order.cpp
  latency/route_state.h
  latency/route_tester.h
  latency/route_trial.h latency/route_trial.cpp
  latency/target_burst.h latency/target_burst.cpp
  latency/target_measurement.h latency/target_measurement.cpp
  latency/tcp_connect_time.h latency/tcp_connect_time.cpp
  latency/trial_route.h latency/trial_route.cpp
  latency/udp_pinger.h latency/udp_pinger.cpp
  latency/cancel_token.h latency/cancel_token.cpp
  latency/probe_route.h
)
