// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>

// Makes Folder the process's current folder for the lifetime of the object.
class TScopedCurrentDir {
public:
  explicit TScopedCurrentDir(const std::filesystem::path& Folder) :
    FOld(std::filesystem::current_path())
  {
    std::filesystem::current_path(Folder);
  }
  ~TScopedCurrentDir()
  {
    std::error_code Error;
    std::filesystem::current_path(FOld, Error);
  }
  TScopedCurrentDir(const TScopedCurrentDir&) = delete;
  TScopedCurrentDir& operator=(const TScopedCurrentDir&) = delete;

private:
  std::filesystem::path FOld;
};
