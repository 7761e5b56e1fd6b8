// SPDX-License-Identifier: MIT
#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

// Switches the C and C++ locales to ones with a decimal comma for the lifetime of the object. The C
// locale is German; when it is not installed it is compiled into a temporary folder with localedef.
class TDecimalCommaLocale {
public:
  TDecimalCommaLocale() :
    FOldCpp(std::locale::global(std::locale(std::locale::classic(), new TCommaPunct)))
  {
    if (const char* Old = std::setlocale(LC_ALL, nullptr))
      FOldC = Old;
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
      CompileGermanLocale();
  }
  ~TDecimalCommaLocale()
  {
    std::setlocale(LC_ALL, FOldC.c_str());
    std::locale::global(FOldCpp);
    std::error_code Error;
    std::filesystem::remove_all(FLocaleDir, Error);
  }
  TDecimalCommaLocale(const TDecimalCommaLocale&) = delete;
  TDecimalCommaLocale& operator=(const TDecimalCommaLocale&) = delete;

  // Whether printf now writes a decimal comma, i.e. whether the C locale really changed.
  [[nodiscard]] static bool CLocaleHasComma()
  {
    char Text[16];
    std::snprintf(Text, sizeof Text, "%.1f", 1.5);
    return std::string(Text) == "1,5";
  }

private:
  struct TCommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };

  void CompileGermanLocale()
  {
#ifndef _WIN32
    FLocaleDir =
      std::filesystem::temp_directory_path() / ("unslant-locale-" + std::to_string(::getpid()));
    std::filesystem::create_directories(FLocaleDir);
    const std::string Command =
      "localedef -i de_DE -f UTF-8 '" + (FLocaleDir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(Command.c_str()) == 0) {
      ::setenv("LOCPATH", FLocaleDir.c_str(), 1);
      std::setlocale(LC_ALL, "de_DE.UTF-8");
    }
#endif
  }

  std::locale FOldCpp;
  std::string FOldC = "C";
  std::filesystem::path FLocaleDir;
};
