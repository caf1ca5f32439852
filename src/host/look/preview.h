// Read-only looks at the save's setouts: the list of setouts, and what a refill from one would do
// now. Neither writes to host memory, the files or the current setout; each ends with one closing
// report that the console program takes as the answer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pantrix {

// One report per setout with a name ("[Pantrix] Set5 [Hunting kit] 12 entries, 143 items": the
// entries and items a refill from it would give, with " (current)" on the current one), then
// "[Pantrix] 4 setouts, current Set5". A save that cannot be read gives only
// "[Pantrix] Save data not readable, list skipped".
void ListSetouts();

// What a refill from `setout` would do now, worked out with the refill's own reads and storage
// plan: the item changes in reports of at most kPreviewItemsPerReport items each, then the closing
// "[Pantrix] Preview SetN done: ..." with the storage verdict and whether the refill would run:
// the first refusal it would give now, in its words. `playing`: the player is in a playable stage
// of this save, which a refill needs; `known`: this save is known to be the one in play.
void PreviewRefill(std::int32_t setout, bool playing, bool known = true);

inline constexpr std::size_t kPreviewItemsPerReport = 8;

}  // namespace pantrix
