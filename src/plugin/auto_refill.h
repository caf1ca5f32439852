// AutoRefill: one refill from the current setout when the player arrives at a camp.
#pragma once

namespace pantrix {

// One look at where the player stands, for a pass in which AutoRefill is on. Arriving within Range
// of one of the stage's camp supply points in stages 101 to 199 (the first look in a stage counts
// as arriving) refills once, by the same path as the refill key, with every line of it led by
// "Arrived at camp: ". The next arrival counts only after the player was out of reach for 5 s, or
// in another stage. A refill that would change nothing writes and logs nothing; one that is
// refused says why once. A refusal that lasts only a while (the save in play not known yet, the
// last refill still being taken back, the save data not writable) keeps the arrival, tried again
// silently each pass; any other is not tried again until the next arrival.
void RefillOnArrival();

// Forgets the arrival state and where the player was (tests start from a clean state).
void ResetArrival();

}  // namespace pantrix
