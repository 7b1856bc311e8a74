target_sources(velmora_core PRIVATE
  connection/bring_up_and_verify.h connection/bring_up_and_verify.cpp
  connection/ping_orb_state.h
  connection/connection_panel.h connection/connection_panel.cpp
  connection/home_measurements.h connection/home_measurements.cpp
  connection/connection_controller.h connection/connection_controller.cpp
  connection/connection_attempt.h
  connection/connection_controller_establish.cpp
  connection/connection_controller_reconnect.cpp
  connection/connection_controller_trials.cpp
  connection/connection_factory.h connection/connection_factory.cpp
  connection/console_sharing_inputs.h connection/console_sharing_inputs.cpp
  connection/connection_logging.h connection/connection_logging.cpp
  connection/connection_parts.h
  connection/connection_steps.h connection/connection_steps.cpp
  connection/connection_timing.h
  connection/dead_connection_check.h connection/dead_connection_check.cpp
  connection/lease_renewal.h connection/lease_renewal.cpp
  connection/name_server_launch.h connection/name_server_launch.cpp
  connection/node_lease_queue.h connection/node_lease_queue.cpp
  connection/ping_target_cache.h connection/ping_target_cache.cpp
  connection/probe_route_trial.h connection/probe_route_trial.cpp
  connection/status_poll.h connection/status_poll.cpp
  connection/tunnel_error.h connection/tunnel_error.cpp
  connection/tunnel_failure.h
  connection/controller_route_tester.h connection/controller_route_tester.cpp
  connection/monitor_cards.h connection/monitor_cards.cpp
  connection/tunnel_gain.h connection/tunnel_gain.cpp
)
