// SPDX-License-Identifier: MIT
#include "Heap.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc's

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace unslant {

#if defined(__GLIBC__)
namespace {

// glibc gives each thread that allocates while the others do an arena of its own, up to eight
// a core; memory one thread frees stays in its arena, resident, for that arena alone. The
// tool's threads allocate big buffers, seldom: two arenas share them at no measurable cost.
constexpr int HeapArenas = 2;

} // namespace
#endif

void LimitHeapArenas()
{
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, HeapArenas);
#endif
}

void ReturnFreedMemory()
{
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

} // namespace unslant
