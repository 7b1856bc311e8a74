/*
 * Drops every capability of the calling thread for good: it sets no_new_privs, empties the
 * bounding set and then clears the effective, permitted and inheritable sets through the raw
 * capset call.
 */
#include "process_rights.h"

#include <cerrno>
#include <cstring>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velmora::engine {

bool dropRights(std::string& error)
{
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) < 0) {
        error = std::string("no_new_privs: ") + std::strerror(errno);
        return false;
    }
    // The bounding set first, while the right to change it is still held.
    for (int capability = 0; capability <= CAP_LAST_CAP; ++capability)
        ::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);
    // With version 3 the data is two 32-bit words; all-zero data clears every capability in all
    // three sets, and pid 0 names the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capset, &header, data) < 0) {
        error = std::string("capset: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}
