#include "host/host_addresses.h"

namespace pantrix {

HostAddresses g_hostAddresses;

}  // namespace pantrix
