target_sources(velmora_core PRIVATE
  routing/datagram_socket.h routing/datagram_socket.cpp
  routing/default_route_candidate.h routing/default_route_candidate.cpp
  routing/dns_message.h routing/dns_message.cpp
  routing/domain_matcher.h routing/domain_matcher.cpp
  routing/fresh_socket_reserve.h routing/fresh_socket_reserve.cpp
  routing/endpoint_pin.h
  routing/ipv4_range.h routing/ipv4_range.cpp
  routing/lease_domain_resolver.h routing/lease_domain_resolver.cpp
  routing/local_name_server.h routing/local_name_server.cpp
  routing/name_server_steps.h routing/name_server_steps.cpp
  routing/readiness_hub.h routing/readiness_hub.cpp
  routing/route_manager.h routing/route_manager.cpp
  routing/route_scripts.h routing/route_scripts.cpp
  routing/routing_logging.h routing/routing_logging.cpp
  routing/tunnel_dns.h routing/tunnel_dns.cpp
  routing/tunnel_route_set.h routing/tunnel_route_set.cpp
  routing/tunnel_address_filter.h routing/tunnel_address_filter.cpp
  routing/upstream_health.h routing/upstream_health.cpp
  routing/upstream_relay.h routing/upstream_relay.cpp
)
