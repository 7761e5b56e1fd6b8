// SPDX-License-Identifier: MIT
#include "ViewSettings.h"

#include "IniFile.h"
#include "ValueText.h"

#include <string>
#include <string_view>

namespace {

constexpr std::string_view SectionWindow = "Window";
constexpr std::string_view SectionPreview = "Preview";

// A size a window or a splitter's part can have.
[[nodiscard]] std::int32_t ReadSize(const TIniFile& Ini, std::string_view Section,
                                    std::string_view Key)
{
  const std::int32_t Value = StrToIntDef(Ini.ReadString(Section, Key, ""), 0);
  return Value > 0 ? Value : 0;
}

// "300,200": the sizes of a splitter's parts; anything else reads as none.
[[nodiscard]] std::vector<std::int32_t> ReadSizes(const TIniFile& Ini, std::string_view Section,
                                                  std::string_view Key)
{
  const std::string Text = Ini.ReadString(Section, Key, "");
  std::vector<std::int32_t> Sizes;
  for (std::size_t Start = 0; Start <= Text.size() && !Text.empty();) {
    std::size_t End = Text.find(',', Start);
    if (End == std::string::npos)
      End = Text.size();
    const std::int32_t Size = StrToIntDef(Trim(std::string_view(Text).substr(Start, End - Start)), -1);
    if (Size < 0)
      return {};
    Sizes.push_back(Size);
    Start = End + 1;
  }
  return Sizes;
}

[[nodiscard]] std::string SizesText(const std::vector<std::int32_t>& Sizes)
{
  std::string Text;
  for (const std::int32_t Size : Sizes) {
    if (!Text.empty())
      Text += ',';
    Text += std::to_string(Size);
  }
  return Text;
}

} // namespace

void TViewSettings::LoadFromIni(const TIniFile& Ini)
{
  Width = ReadSize(Ini, SectionWindow, "Width");
  Height = ReadSize(Ini, SectionWindow, "Height");
  Maximized = StrToBoolDef(Ini.ReadString(SectionWindow, "Maximized", ""), false);
  OutputSplitter = ReadSizes(Ini, SectionWindow, "OutputSplitter");
  ReviewSplitter = ReadSizes(Ini, SectionWindow, "ReviewSplitter");
  PreviewShown = StrToBoolDef(Ini.ReadString(SectionPreview, "Shown", ""), false);
  FilesSplitter = ReadSizes(Ini, SectionPreview, "FilesSplitter");
}

void TViewSettings::WriteToIni(TIniFile& Ini) const
{
  Ini.WriteString(SectionWindow, "Width", std::to_string(Width));
  Ini.WriteString(SectionWindow, "Height", std::to_string(Height));
  Ini.WriteString(SectionWindow, "Maximized", BoolToStr(Maximized));
  Ini.WriteString(SectionWindow, "OutputSplitter", SizesText(OutputSplitter));
  Ini.WriteString(SectionWindow, "ReviewSplitter", SizesText(ReviewSplitter));
  Ini.WriteString(SectionPreview, "Shown", BoolToStr(PreviewShown));
  Ini.WriteString(SectionPreview, "FilesSplitter", SizesText(FilesSplitter));
}
