// SPDX-License-Identifier: MIT
#pragma once

// How the tool's heap holds memory: the threads share few arenas, and memory freed is handed
// back to the system between the stages of a page.

namespace unslant {

// Limits the heap to a few arenas. Before any thread starts, so that none has made an arena
// of its own yet.
void LimitHeapArenas();

// Hands the memory freed so far back to the system. A page's decoders and detector free what
// they held before the page is turned; without this the heap keeps it resident beside the
// turn's own buffers, which the workers and the writers' threads take from arenas of their
// own.
void ReturnFreedMemory();

} // namespace unslant
