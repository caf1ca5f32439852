#include "host/refill_journal.h"

namespace pantrix {

Journal g_refillJournal;

}  // namespace pantrix
