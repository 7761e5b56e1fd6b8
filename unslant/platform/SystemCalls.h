// SPDX-License-Identifier: MIT
#pragma once

// The one call each of the platform's shared functions (Platform.cpp) makes to the system, in
// PlatformPosix.cpp and PlatformWindows.cpp. Private to the platform part.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace unslant::platform::system {

// Up to Length bytes written to File; the count written, or -1 with errno set.
[[nodiscard]] std::ptrdiff_t WriteSome(int File, const char* Bytes, std::size_t Length);
// Up to Length bytes of File at Offset; the count read (0 at the end), or -1 with errno set.
[[nodiscard]] std::ptrdiff_t ReadSomeAt(int File, std::uint64_t Offset, void* Data,
                                        std::size_t Length);
// The signal handler that removes the recorded temporary file, then ends the tool as the signal
// would have (Platform.cpp).
extern "C" void RemovePendingTemp(int Signal);

// Removes the file Path names (the system's own form); from a signal handler too.
void RemoveFromHandler(const std::filesystem::path::value_type* Path) noexcept;

} // namespace unslant::platform::system
