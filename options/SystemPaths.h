// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Folder of the running executable, with a trailing separator.
[[nodiscard]] std::string ExecutableDir();

// The platform's default tool path, worked out anew at each call from ExecutableDir().
[[nodiscard]] std::string DefaultUnslantExePath();
// The same rule for a given folder (with a trailing separator).
[[nodiscard]] std::string DefaultUnslantExePathIn(const std::string& Dir);

// A tool path without a folder that names a file in the current folder, made absolute: the
// process layer looks such a name up on the search path only, never in the current folder. Any
// other path comes back unchanged.
[[nodiscard]] std::string ResolveBareToolName(const std::string& Path);

// Folder of the settings file, with a trailing separator: the executable's folder when it is
// writable, else the per-user configuration folder named after the application title.
[[nodiscard]] std::string GetConfigDir();
[[nodiscard]] std::string ConfigDirFor(const std::string& ExeDir);
// Linux: $XDG_CONFIG_HOME/ or $HOME/.config/, then the title and "/"; Windows: the local
// application-data folder, the title and "\". Computed only, never created.
[[nodiscard]] std::string PerUserConfigDir();
// Whether a uniquely named file can be created in Dir and a byte written to it (the file is
// removed).
[[nodiscard]] bool IsFolderWritable(const std::string& Dir);
