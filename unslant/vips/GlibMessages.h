// SPDX-License-Identifier: MIT
#pragma once

namespace unslant {

// GLib's and libvips' messages handed to the open run's library messages (LibraryMessages.h)
// instead of standard error. Installed once a process, before libvips starts: GLib takes one
// log writer a process.
void CaptureGlibMessages();

} // namespace unslant
