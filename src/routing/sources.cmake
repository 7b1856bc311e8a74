target_sources(velmora_core PRIVATE
  routing/datagram_socket.h routing/datagram_socket.cpp
  routing/default_route_candidate.h routing/default_route_candidate.cpp
  routing/dns_message.h routing/dns_message.cpp
  routing/domain_matcher.h routing/domain_matcher.cpp
  routing/fresh_socket_reserve.h routing/fresh_socket_reserve.cpp
  routing/endpoint_pin.h
  routing/ipv4_range.h routing/ipv4_range.cpp
  routing/lease_domain_resolver.h routing/lease_domain_resolver.cpp
  routing/leftover_routing.h routing/leftover_routing.cpp
  routing/local_name_server.h routing/local_name_server.cpp
  routing/name_server_steps.h routing/name_server_steps.cpp
  routing/readiness_hub.h routing/readiness_hub.cpp
  routing/powershell_route_table.h routing/powershell_route_table.cpp
  routing/route_manager.h routing/route_manager.cpp
  routing/route_table.h
  routing/route_scripts.h routing/route_scripts.cpp
  routing/routing_logging.h routing/routing_logging.cpp
  routing/system_resolver.h
  routing/tunnel_dns.h routing/tunnel_dns.cpp
  routing/tunnel_route_set.h routing/tunnel_route_set.cpp
  routing/tunnel_address_filter.h routing/tunnel_address_filter.cpp
  routing/upstream_health.h routing/upstream_health.cpp
  routing/upstream_relay.h routing/upstream_relay.cpp
)
# The system's routes and resolver behind RouteTable and SystemResolver, chosen like the
# platform layer. The Linux resolver reads the system bus, so it lives with the platform's
# Linux files.
if(WIN32)
  target_sources(velmora_core PRIVATE
    routing/windows/route_table_windows.cpp
    routing/windows/system_resolver_windows.cpp)
else()
  target_sources(velmora_core PRIVATE
    routing/linux/kernel_route_readers.h routing/linux/kernel_route_readers.cpp
    routing/linux/kernel_route_table.h routing/linux/kernel_route_table.cpp
    routing/linux/route_table_linux.cpp
    platform/linux/linux_system_resolver.h platform/linux/linux_system_resolver.cpp)
endif()
