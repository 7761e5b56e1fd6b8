// SPDX-License-Identifier: MIT
#pragma once

// An image XObject's facts and bytes taken out of the document for decoding elsewhere.

#include "PdfImage.h"

#include <qpdf/QPDFObjectHandle.hh>

#include <optional>

namespace unslant::pdf {

// Image's data, or none where it is not one this library decodes (its page is then rendered):
// an unknown filter or colour space, odd bits per component, a stream longer than its pixels
// can need. Without ReadBytes, its facts alone, its stream not read. Throws qpdf's exceptions
// where the stream cannot be read.
[[nodiscard]] std::optional<TImageData> ImageDataOf(QPDFObjectHandle Image, bool ReadBytes = true);

} // namespace unslant::pdf
