// SPDX-License-Identifier: MIT
// PDF files as a whole: pages of several kinds, damage, encryption, the pixel limit.

#include "PdfChecks.h"
#include "PdfFixtures.h"
#include "TempDir.h"

namespace {

} // namespace
