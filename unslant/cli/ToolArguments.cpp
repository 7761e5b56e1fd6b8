// SPDX-License-Identifier: MIT
#include "ToolArguments.h"

#include "OutputExtension.h"
#include "PathNames.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string_view>

namespace unslant {

namespace {

[[noreturn]] void Fail(std::string_view Option, std::string_view Problem, std::string_view Value)
{
  throw TUsageError(std::string(Option) + ": " + std::string(Problem) + " '" + std::string(Value)
                    + "'");
}

// A number as from_chars reads it, with an optional leading "+": the tool prints its angles signed.
template <typename T>
[[nodiscard]] T ParseNumber(std::string_view Option, const std::string& Value)
{
  T Result{};
  const bool Plus = !Value.empty() && Value[0] == '+';
  const char* Begin = Value.data() + (Plus ? 1 : 0);
  const char* End = Value.data() + Value.size();
  const auto [Stop, Error] = std::from_chars(Begin, End, Result);
  if (Begin == End || (Plus && *Begin == '-') || Error != std::errc() || Stop != End)
    Fail(Option, "not a number", Value);
  if constexpr (std::is_floating_point_v<T>)
    if (!std::isfinite(Result))
      Fail(Option, "not a number", Value);
  return Result;
}

template <typename T>
[[nodiscard]] T ParseInRange(std::string_view Option, const std::string& Value, T Low, T High)
{
  const T Result = ParseNumber<T>(Option, Value);
  if (Result < Low || Result > High)
    Fail(Option, "out of range", Value);
  return Result;
}

[[nodiscard]] std::uint32_t ParseColour(std::string_view Option, const std::string& Value)
{
  if (Value.size() != 6 && Value.size() != 8)
    Fail(Option, "not 6 or 8 hex digits", Value);
  std::uint32_t Colour = 0;
  const char* End = Value.data() + Value.size();
  const auto [Stop, Error] = std::from_chars(Value.data(), End, Colour, 16);
  if (Error != std::errc() || Stop != End)
    Fail(Option, "not 6 or 8 hex digits", Value);
  return Value.size() == 6 ? 0xFF000000u | Colour : Colour;
}

// The value of a table's entry whose Code is Value; an entry without a code is never named.
template <typename TEntry, std::size_t N>
[[nodiscard]] auto ParseCode(std::string_view Option, const std::string& Value,
                             const std::array<TEntry, N>& Table)
{
  for (const TEntry& Entry : Table)
    if (!Entry.Code.empty() && Value == Entry.Code)
      return Entry.Value;
  Fail(Option, "unknown value", Value);
}

// The codes of a table, "b1, g8, ...", each followed by its note in brackets where it has one.
template <typename TEntry, std::size_t N>
[[nodiscard]] std::string Codes(const std::array<TEntry, N>& Table)
{
  std::string Text;
  for (const TEntry& Entry : Table) {
    if (Entry.Code.empty())
      continue;
    Text += (Text.empty() ? "" : ", ") + std::string(Entry.Code);
    if constexpr (requires { Entry.Note; })
      if (!Entry.Note.empty())
        Text += " (" + std::string(Entry.Note) + ")";
  }
  return Text;
}

using TSetter = std::function<void(TToolArguments&, std::string_view, const std::string&)>;

struct TValueOption {
  std::string_view Name;
  TSetter Set;
};

// Sized by its entries, so that none can be left empty.
const auto& ValueOptions()
{
  static const auto Options = std::to_array<TValueOption>({
    {"-o",
     [](TToolArguments& A, std::string_view, const std::string& V) {
       if (V.empty())
         throw TUsageError("-o: empty path");
       A.Output = V;
     }},
    {"-a", [](TToolArguments& A, std::string_view O,
              const std::string& V) { A.MaxAngle = ParseInRange(O, V, 0.0, 90.0); }},
    {"-l", [](TToolArguments& A, std::string_view O,
              const std::string& V) { A.SkipAngle = ParseInRange(O, V, 0.0, 45.0); }},
    {"-b", [](TToolArguments& A, std::string_view O,
              const std::string& V) { A.Background = ParseColour(O, V); }},
    {"-f", [](TToolArguments& A, std::string_view O,
              const std::string& V) { A.Format = ParseCode(O, V, PixelFormatTable); }},
    {"-t", [](TToolArguments& A, std::string_view O,
              const std::string& V) { A.Threshold = V == "a" ? -1 : ParseInRange(O, V, 0, 255); }},
    {"-q", [](TToolArguments& A, std::string_view O,
              const std::string& V) { A.JpegQuality = ParseInRange(O, V, 1, 100); }},
    {"-c", [](TToolArguments& A, std::string_view O,
              const std::string& V) { A.Compression = ParseCode(O, V, TiffCompressionTable); }},
    {"-r", [](TToolArguments& A, std::string_view O,
              const std::string& V) { A.ForcedAngle = ParseInRange(O, V, -180.0, 180.0); }},
    {"--max-megapixels",
     [](TToolArguments& A, std::string_view O,
        const std::string& V) { A.MaxMegapixels = ParseInRange(O, V, 1, 100'000'000); }},
    {"--preview",
     [](TToolArguments& A, std::string_view O,
        const std::string&
          V) { A.PreviewPixels = ParseInRange(O, V, MinPreviewPixels, MaxPreviewPixels); }},
    {"--page", [](TToolArguments& A, std::string_view O,
                  const std::string& V) { A.Page = ParseInRange(O, V, 1, 1'000'000); }},
  });
  return Options;
}

// Options that only mean something together, or never do.
void CheckCombination(const TToolArguments& Arguments)
{
  if (Arguments.Page && Arguments.PreviewPixels == 0)
    throw TUsageError("--page: only with --preview");
  if (Arguments.PreviewPixels == 0)
    return;
  if (Arguments.DetectOnly)
    throw TUsageError("--preview: not with --detect, which writes nothing");
  if (Arguments.Output.empty())
    throw TUsageError("--preview: needs -o PATH, the preview's file");
}

[[nodiscard]] const TValueOption* FindValueOption(std::string_view Name)
{
  for (const TValueOption& Option : ValueOptions())
    if (Option.Name == Name)
      return &Option;
  return nullptr;
}

[[nodiscard]] std::optional<TRequest> InfoRequest(std::string_view Arg)
{
  if (Arg == "-h" || Arg == "--help")
    return TRequest::Help;
  if (Arg == "--version")
    return TRequest::Version;
  return std::nullopt;
}

// The usage text's width, and the column where the options' descriptions start.
constexpr std::size_t UsageWidth = 80;
constexpr std::size_t UsageIndent = 14;

// Text that starts at UsageIndent, its words wrapped at UsageWidth onto lines indented as far.
[[nodiscard]] std::string Wrapped(std::string_view Text)
{
  std::string Result;
  std::size_t Column = UsageIndent;
  for (std::size_t Start = 0; Start < Text.size();) {
    const std::size_t End = std::min(Text.find(' ', Start), Text.size());
    const std::string_view Word = Text.substr(Start, End - Start);
    if (!Result.empty() && Column + 1 + Word.size() > UsageWidth) {
      Result += '\n';
      Result.append(UsageIndent, ' ');
      Column = UsageIndent;
    } else if (!Result.empty()) {
      Result += ' ';
      ++Column;
    }
    Result += Word;
    Column += Word.size();
    Start = End + 1;
  }
  return Result;
}

} // namespace

bool IsOptionName(std::string_view Arg)
{
  return Arg == "--detect" || FindValueOption(Arg) || InfoRequest(Arg);
}

TParsedCommandLine ParseCommandLine(const std::vector<std::string>& Args)
{
  TParsedCommandLine Parsed;
  if (Args.empty())
    throw TUsageError("no input file given (try --help)");
  const std::size_t InputIndex = Args.size() - 1;
  for (std::size_t I = 0; I < InputIndex; ++I) {
    const std::string& Arg = Args[I];
    if (const auto Request = InfoRequest(Arg))
      return {*Request, {}};
    if (Arg == "--detect") {
      Parsed.Arguments.DetectOnly = true;
    } else if (const TValueOption* Option = FindValueOption(Arg)) {
      if (I + 1 >= InputIndex)
        throw TUsageError(Arg + ": missing value");
      Option->Set(Parsed.Arguments, Option->Name, Args[++I]);
    } else if (Arg.starts_with('-')) {
      throw TUsageError(Arg + ": unknown option");
    } else {
      throw TUsageError("only one input file can be given: '" + Arg + "' and '" + Args[InputIndex]
                        + "'");
    }
  }
  if (Args.size() == 1)
    if (const auto Request = InfoRequest(Args[0]))
      return {*Request, {}};
  if (Args[InputIndex].empty())
    throw TUsageError("empty input file name");
  Parsed.Arguments.Input = Args[InputIndex];
  CheckCombination(Parsed.Arguments);
  return Parsed;
}

std::string DefaultOutputPath(const std::string& Input)
{
  std::filesystem::path Output = FsPath(Input);
  Output.replace_filename(FsPath(ToolDefaultOutputPrefix) += Output.filename());
  return Utf8Path(Output);
}

std::string OutputPathOf(const TToolArguments& Arguments)
{
  return Arguments.Output.empty() ? DefaultOutputPath(Arguments.Input) : Arguments.Output;
}

std::string UsageText()
{
  const std::string Margin(UsageIndent, ' ');
  return R"(Usage: unslant [options] INPUT
Straightens a scanned page: finds the skew of its text lines and turns it back.

Options (the value after an option is taken as it stands; the last argument is
always the input file, even when it begins with "-"):
  -o PATH     )"
         + Wrapped("output file; its extension picks the format: " + KnownExtensions()
                   + "; without an extension, the input's own format")
         + "\n" + Margin + "(default: the input's folder, \"" + std::string(ToolDefaultOutputPrefix)
         + R"(", the input's name)
  -a DEG      largest skew searched, both directions, 0-90 (default 10)
  -l DEG      skip angle: a smaller skew leaves the image unrotated (default 0.01)
  -b HEX      background of the uncovered corners, AARRGGBB or RRGGBB
              (default FF000000, opaque black)
  -f CODE     )"
         + Wrapped("output pixel format: " + Codes(PixelFormatTable) + " (default: the input's)")
         + R"(
  -t LEVEL    grey level 0-255 at or below which a pixel counts as text when
              detecting; "a" = automatic (default)
  -q N        JPEG and WebP quality 1-100 (default: the library's)
  -c NAME     )"
         + Wrapped("TIFF compression: " + Codes(TiffCompressionTable)) + "\n" + Margin
         + R"((default: g4 for 1-bit images, lzw otherwise)
  -r DEG      rotate by this skew instead of detecting one (same sign as the
              "Skew angle:" line)
  --detect    report the detected skew only; write nothing
  --max-megapixels N
              refuse a page of more than N million pixels, read from its
              header before decoding (default 500)
  --preview PIXELS
              write a reduced copy of the page as it would be written, for the
              program's preview: a PNG file, whatever -o's extension (-o is
              needed), its longest side at most PIXELS (16-4096); the skew is
              detected on the whole page, or given by -r (-r 0: the page as it
              is); -b, -f, -a, -l and -t apply as they do to the page written;
              a PDF page is rendered as the PDF written shows it
  --page N    with --preview: the page of a multi-page file shown, from 1
              (default 1)
  -h, --help  show this text
  --version   show the version

INPUT is read by its name exactly as given, in the format of its contents: PNG,
JPEG, TIFF (also multi-page and G4), WebP, GIF, PNM, BMP, PSD, TGA, JNG or PDF;
its EXIF orientation is applied first. A damaged page is an error, never an
output. A PDF in gives a PDF out: its skewed pages are drawn turned, their
images kept byte for byte (-f, -q and -c do not apply).

A positive skew angle means the content is turned counter-clockwise; the page is
then turned back clockwise. Every page of a multi-page TIFF is straightened; a
non-TIFF output holds the first page only.

The report of each page ends with one line "Result: VERDICT" once the page is
written: rotated (turned by its skew or by -r), straight (a skew of zero or
below the skip angle), no-skew-found (none with confidence within -a),
beyond-max-angle (none within -a, but a confident one beyond it, up to 45
degrees; the page is left as it is) or blank. A page that fails has none.

Exit codes: 0 written, 1 the input could not be read or the output could not be
written, 2 bad usage (also an output extension that is not known).
)";
}

} // namespace unslant
