target_sources(velmora_core PRIVATE
  sharing/allocation_check.h sharing/allocation_check.cpp
  sharing/check_mark.h
  sharing/console_detector.h sharing/console_detector.cpp
  sharing/console_kind.h sharing/console_kind.cpp
  sharing/console_name_server.h sharing/console_name_server.cpp
  sharing/console_route_journal.h sharing/console_route_journal.cpp
  sharing/console_settings.h sharing/console_settings.cpp
  sharing/console_sharing.h sharing/console_sharing.cpp sharing/console_sharing_methods.cpp
  sharing/console_sharing_view.cpp sharing/console_sharing_dns.cpp
  sharing/direct_reattach.h sharing/direct_reattach.cpp
  sharing/direct_session.h
  sharing/direct_sharing.h
  sharing/direct_watch.h sharing/direct_watch.cpp
  sharing/hotspot_sharing.h
  sharing/ics_sharing.h
  sharing/interface_snapshot.h sharing/interface_snapshot.cpp
  sharing/kernel_readers.h sharing/kernel_readers.cpp
  sharing/local_addresses.h sharing/local_addresses.cpp
  sharing/neighbour_list.h sharing/neighbour_list.cpp
  sharing/powershell_direct_sharing.h sharing/powershell_direct_sharing.cpp
  sharing/powershell_hotspot_sharing.h sharing/powershell_hotspot_sharing.cpp
  sharing/powershell_ics_sharing.h sharing/powershell_ics_sharing.cpp
  sharing/powershell_winnat_sharing.h sharing/powershell_winnat_sharing.cpp
  sharing/routed_direct_sharing.h sharing/routed_direct_sharing.cpp
  sharing/scripts/direct_readers.h sharing/scripts/direct_readers.cpp
  sharing/scripts/direct_scripts.h sharing/scripts/direct_scripts.cpp
  sharing/scripts/hotspot_readers.h sharing/scripts/hotspot_readers.cpp
  sharing/scripts/hotspot_scripts.h sharing/scripts/hotspot_scripts.cpp
  sharing/scripts/ics_readers.h sharing/scripts/ics_readers.cpp
  sharing/scripts/ics_scripts.h sharing/scripts/ics_scripts.cpp
  sharing/scripts/winnat_readers.h sharing/scripts/winnat_readers.cpp
  sharing/scripts/winnat_scripts.h sharing/scripts/winnat_scripts.cpp
  sharing/sharing_cleanup.h sharing/sharing_cleanup.cpp
  sharing/sharing_components.h
  sharing/sharing_error.h sharing/sharing_error.cpp
  sharing/sharing_inputs.h
  sharing/sharing_log.h
  sharing/sharing_logging.h sharing/sharing_logging.cpp
  sharing/sharing_state_file.h sharing/sharing_state_file.cpp
  sharing/undo_record.h sharing/undo_record.cpp
  sharing/sharing_types.h
  sharing/sharing_values.h sharing/sharing_values.cpp
  sharing/unavailable_methods.h sharing/unavailable_methods.cpp
  sharing/watched_winnat_sharing.h sharing/watched_winnat_sharing.cpp
  sharing/winnat_check.h
  sharing/winnat_record.h
  sharing/winnat_session.h
  sharing/winnat_sharing.h
  sharing/winnat_watch.h sharing/winnat_watch.cpp
)
# The system's own tools behind the components, chosen like the platform layer.
if(WIN32)
  target_sources(velmora_core PRIVATE sharing/windows/sharing_components_windows.cpp)
else()
  target_sources(velmora_core PRIVATE
    sharing/linux/linux_direct_sharing.h sharing/linux/linux_direct_sharing.cpp
    sharing/linux/linux_ics_sharing.h sharing/linux/linux_ics_sharing.cpp
    sharing/linux/linux_winnat_sharing.h sharing/linux/linux_winnat_sharing.cpp
    sharing/linux/plain_record.h sharing/linux/plain_record.cpp
    sharing/linux/plain_watch.h sharing/linux/plain_watch.cpp
    sharing/linux/sharing_components_linux.cpp)
endif()
