target_sources(velmora_core PRIVATE
  routing/default_route_candidate.h routing/default_route_candidate.cpp
  routing/endpoint_pin.h
  routing/ipv4_range.h routing/ipv4_range.cpp
  routing/route_manager.h routing/route_manager.cpp
  routing/route_scripts.h routing/route_scripts.cpp
  routing/routing_logging.h routing/routing_logging.cpp
  routing/tunnel_route_set.h routing/tunnel_route_set.cpp
)
