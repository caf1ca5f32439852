#include "host/refill/refill_journal.h"

namespace pantrix {

Journal g_refillJournal;

}  // namespace pantrix
