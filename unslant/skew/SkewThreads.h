// SPDX-License-Identifier: MIT
#pragma once

// The detector's work spread over the tool's one pool of threads (kernels/ThreadPool.h), by the
// names the detector uses.

#include "ThreadPool.h"

namespace skew {

using unslant::threads::ForEachPart;
using unslant::threads::ForEachRow;
using unslant::threads::ForEachRowPart;
using unslant::threads::MinThreadWork;
using unslant::threads::PartsFor;
using unslant::threads::RowsPerPart;
using unslant::threads::ThreadCount;

} // namespace skew
