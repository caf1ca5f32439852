// The refill written the plain way, step by step as described for the host: interleaved reads and
// writes through HostMemory at the cached addresses, and a hash map as the balance table. The
// yardstick the plug-in's refill is measured against.
#pragma once

#include "platform/host_memory.h"

void ReferenceRefill(pantrix::HostMemory& memory);
