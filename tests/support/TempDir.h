// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

// Text with "\n" line breaks in the form the program writes text files on this platform.
inline std::string PlatformLines(std::string Text)
{
#ifdef _WIN32
  for (std::size_t At = Text.find('\n'); At != std::string::npos; At = Text.find('\n', At + 2))
    Text.insert(At, 1, '\r');
#endif
  return Text;
}

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TTempDir {
public:
  TTempDir()
  {
    std::random_device Seed;
    FPath = std::filesystem::temp_directory_path()
            / ("unslant-test-" + std::to_string(Seed()) + "-" + std::to_string(Seed()));
    std::filesystem::create_directories(FPath);
  }
  ~TTempDir()
  {
    std::error_code Error;
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, Error);
    std::filesystem::remove_all(FPath, Error);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  [[nodiscard]] const std::filesystem::path& Path() const { return FPath; }
  // The folder as UTF-8 text with a trailing separator, the form the program's paths take.
  [[nodiscard]] std::string Dir() const
  {
    const std::u8string Text = (FPath / "").u8string();
    return std::string(Text.begin(), Text.end());
  }

  void WriteFile(const std::string& Name, const std::string& Content) const
  {
    std::ofstream(FPath / Name, std::ios::binary) << Content;
  }
  [[nodiscard]] std::string ReadFile(const std::string& Name) const
  {
    std::ifstream In(FPath / Name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
  }

private:
  std::filesystem::path FPath;
};
