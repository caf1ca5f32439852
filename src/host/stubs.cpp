// Placeholders until the host memory work lands.
#include "host/detect.h"
#include "host/host_addresses.h"
#include "host/refill.h"

namespace pantrix {

HostAddresses g_hostAddresses;

bool DetectSaveSlot() { return true; }
void Refill() {}
void SettleStorage() {}
bool IsNearSupplyPoint() { return true; }

}  // namespace pantrix
