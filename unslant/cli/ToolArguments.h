// SPDX-License-Identifier: MIT
#pragma once

#include "ToolDefaults.h"
#include "ToolFormats.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace unslant {

// The range of --preview's longest side.
inline constexpr int MinPreviewPixels = 16;
inline constexpr int MaxPreviewPixels = 4096;

// What the command line asks for; what it leaves out has the contract's default.
struct TToolArguments {
  std::string Input;
  std::string Output; // empty: the default name beside the input
  double MaxAngle = ToolDefaultMaxAngle;
  double SkipAngle = ToolDefaultSkipAngle;
  std::uint32_t Background = ToolDefaultBackground; // AARRGGBB
  TPixelFormat Format = TPixelFormat::Keep;
  int Threshold = -1;  // -1 = automatic
  int JpegQuality = 0; // 0 = the library's
  TTiffCompression Compression = TTiffCompression::Default;
  std::optional<double> ForcedAngle; // -r: rotate by this instead of detecting
  bool DetectOnly = false;
  int MaxMegapixels = 500; // largest page read; a 1200 dpi A3 page has about 280
  int PreviewPixels = 0;   // --preview: the reduced page's longest side; 0 = no preview
  std::optional<int> Page; // --page: the page previewed, from 1; absent = the first
};

enum class TRequest : std::uint8_t { Run, Help, Version };

struct TParsedCommandLine {
  TRequest Request = TRequest::Run;
  TToolArguments Arguments;
};

// A command line that cannot be run; the message names the argument at fault.
class TUsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Reads the arguments after the program name. The value after an option is taken as it
// stands, even when it begins with "-", and the last argument is always the input; only a
// lone -h, --help or --version is not taken as the input. Throws TUsageError.
[[nodiscard]] TParsedCommandLine ParseCommandLine(const std::vector<std::string>& Args);

// Whether Arg is one of the tool's options: as the last argument it is taken as the input,
// and when no such file exists the input was most likely left out.
[[nodiscard]] bool IsOptionName(std::string_view Arg);

// The output path used when -o is absent: the input's folder, "unslanted-", its file name.
[[nodiscard]] std::string DefaultOutputPath(const std::string& Input);
// The path to write: -o's, or the default name beside the input.
[[nodiscard]] std::string OutputPathOf(const TToolArguments& Arguments);

[[nodiscard]] std::string UsageText();

} // namespace unslant
