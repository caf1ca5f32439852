#pragma once

namespace pantrix {

// Makes the carried items equal to the current setout (settling storage unless NoStock is on).
void Refill();

// Settles storage against the carried items and the current setout; called by Refill only.
void SettleStorage();

// The camp supply point rule; false (already reported) when the refill must not run.
bool IsNearSupplyPoint();

}  // namespace pantrix
