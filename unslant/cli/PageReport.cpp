// SPDX-License-Identifier: MIT
#include "PageReport.h"

#include <cmath>
#include <cstdio>
#include <iostream>

namespace unslant {

namespace {

// A path on one line of the report: control characters, a line break in a file name above all,
// written as escapes; every other byte as it is.
std::string PrintablePath(const std::string& Path)
{
  std::string Text;
  for (const char C : Path) {
    const auto Byte = static_cast<unsigned char>(C);
    char Escape[8];
    if (C == '\n')
      Text += "\\n";
    else if (C == '\r')
      Text += "\\r";
    else if (C == '\t')
      Text += "\\t";
    else if (Byte < 0x20 || Byte == 0x7F)
      Text.append(Escape, std::snprintf(Escape, sizeof Escape, "\\x%02X", Byte));
    else
      Text += C;
  }
  return Text;
}

} // namespace

std::string Degrees(double Value, const char* Format)
{
  char Text[64];
  std::snprintf(Text, sizeof Text, Format, Value);
  return Text;
}

void PrintInput(const std::string& Input)
{
  std::cout << "Input: " << PrintablePath(Input) << '\n';
}

void PrintPageHeading(int Index, int Count)
{
  if (Count > 1)
    std::cout << "Page " << Index + 1 << " of " << Count << '\n';
}

void PrintThumbnails(const std::vector<int>& Directories)
{
  if (Directories.empty())
    return;
  if (Directories.size() == 1) {
    std::cout << "Skipped a thumbnail (directory " << Directories.front() << ")\n";
    return;
  }
  std::cout << "Skipped " << Directories.size() << " thumbnails (directories";
  for (std::size_t I = 0; I < Directories.size(); ++I)
    std::cout << (I == 0 ? " " : ", ") << Directories[I];
  std::cout << ")\n";
}

void PrintOutcome(const std::string& Layout, const std::string& Output)
{
  if (Output.empty()) {
    std::cout << "Nothing written (--detect)\n";
    return;
  }
  std::cout << "Output pixel format: " << Layout << '\n';
  std::cout << "Output: " << PrintablePath(Output) << '\n';
}

void PrintPageFacts(int Width, int Height, const std::string& Layout,
                    const TResolution& Resolution)
{
  std::cout << "Size: " << Width << " x " << Height << " pixels, " << Layout << '\n';
  std::cout << "Resolution: ";
  switch (Resolution.Unit) {
  case TResolutionUnit::Inch:
  case TResolutionUnit::Centimetre:
    std::cout << std::lround(Resolution.X * 25.4) << " x " << std::lround(Resolution.Y * 25.4)
              << " dpi\n";
    return;
  case TResolutionUnit::Unitless:
    std::cout << Resolution.X << " x " << Resolution.Y << " (no unit)\n";
    return;
  case TResolutionUnit::None:
    break;
  }
  std::cout << "none\n";
}

double ReportSkew(const std::optional<skew::TSkewResult>& Detected, const TToolArguments& Arguments)
{
  if (Arguments.ForcedAngle) {
    std::cout << "Skew angle: " << Degrees(*Arguments.ForcedAngle, "%+.3f") << '\n';
    std::cout << "Skew given with -r, not detected\n";
    return *Arguments.ForcedAngle;
  }
  const skew::TSkewResult& Found = *Detected;
  std::cout << "Skew angle: " << Degrees(Found.Angle, "%+.3f") << '\n';
  if (Found.Verdict == skew::TSkewVerdict::Found) {
    const bool TextLines = Found.Method == skew::TSkewMethod::TextLines;
    if (TextLines)
      std::cout << "Lines: "
                << (Found.Lines == skew::TLineDirection::Vertical ? "vertical" : "horizontal")
                << '\n';
    std::cout << "Detected by: " << (TextLines ? "text lines" : "edges") << ", confidence "
              << Degrees(Found.Confidence, "%.2f") << '\n';
  }
  if (Found.Verdict == skew::TSkewVerdict::Blank)
    std::cout << "Blank page: no text found\n";
  if (Found.Verdict == skew::TSkewVerdict::NotConfident)
    std::cout << "No skew found with confidence within " << Degrees(Arguments.MaxAngle, "%.2f")
              << " degrees\n";
  return Found.Angle;
}

double RotationFor(double Skew, const TToolArguments& Arguments)
{
  if (Skew == 0.0) {
    std::cout << "Not rotated\n";
    return 0.0;
  }
  if (std::abs(Skew) < Arguments.SkipAngle) {
    std::cout << "Not rotated: skew below the skip angle of "
              << Degrees(Arguments.SkipAngle, "%.3f") << " degrees\n";
    return 0.0;
  }
  std::cout << "Rotated " << (Skew > 0 ? "clockwise" : "counter-clockwise") << " by "
            << Degrees(std::abs(Skew), "%.3f") << " degrees\n";
  return Skew;
}

} // namespace unslant
