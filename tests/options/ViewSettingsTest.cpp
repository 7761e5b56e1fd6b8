// SPDX-License-Identifier: MIT
#include "IniFile.h"
#include "Options.h"
#include "TempDir.h"
#include "ViewSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ViewSettingsTest : public ::testing::Test {
protected:
  TTempDir FTemp;
  [[nodiscard]] std::string Path() const { return FTemp.Dir() + "unslantgui.ini"; }

  [[nodiscard]] TViewSettings Load() const
  {
    TViewSettings Settings;
    Settings.LoadFromIni(TIniFile(Path()));
    return Settings;
  }
};

TEST_F(ViewSettingsTest, FileWithoutTheSectionsReadsAsTheDesigns)
{
  FTemp.WriteFile("unslantgui.ini", "[Options]\nOutputFolder=/out\n[Advanced]\nMaxAngle=20\n");
  EXPECT_EQ(Load(), TViewSettings());
  const TViewSettings Defaults;
  EXPECT_EQ(Defaults.Width, 0);
  EXPECT_FALSE(Defaults.PreviewShown);
  EXPECT_TRUE(Defaults.FilesSplitter.empty());
}

TEST_F(ViewSettingsTest, EveryValueRoundTripsBesideTheOptions)
{
  TViewSettings Settings;
  Settings.Width = 1200;
  Settings.Height = 800;
  Settings.Maximized = true;
  Settings.OutputSplitter = {700, 500};
  Settings.ReviewSplitter = {200, 0};
  Settings.PreviewShown = true;
  Settings.FilesSplitter = {300, 600};
  TOptions Options;
  Options.MaxAngle = 20;
  {
    TIniFile Ini(Path());
    Settings.WriteToIni(Ini);
    Options.SaveToIni(Ini);
  }
  EXPECT_EQ(Load(), Settings);
  TOptions Read;
  Read.LoadFromIni(TIniFile(Path()));
  EXPECT_EQ(Read.MaxAngle, 20);
  const std::string Text = FTemp.ReadFile("unslantgui.ini");
  EXPECT_NE(Text.find("[Window]"), std::string::npos);
  EXPECT_NE(Text.find("[Preview]"), std::string::npos);
  EXPECT_NE(Text.find("OutputSplitter=700,500"), std::string::npos);
}

TEST_F(ViewSettingsTest, UnreadableValuesReadAsTheDesigns)
{
  struct TCase {
    const char* Text;
    std::vector<std::int32_t> Sizes;
  };
  const TCase Cases[] = {
    {"300,200", {300, 200}}, {" 300 , 200 ", {300, 200}}, {"0,5", {0, 5}},
    {"", {}},                {"300,", {}},                {",300", {}},
    {"300;200", {}},         {"-1,200", {}},              {"a,b", {}},
    {"99999999999,1", {}},   {"7", {7}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    FTemp.WriteFile("unslantgui.ini", std::string("[Preview]\nFilesSplitter=") + Case.Text
                                        + "\n[Window]\nWidth=-5\nHeight=abc\nMaximized=maybe\n");
    const TViewSettings Read = Load();
    EXPECT_EQ(Read.FilesSplitter, Case.Sizes);
    EXPECT_EQ(Read.Width, 0);
    EXPECT_EQ(Read.Height, 0);
    EXPECT_FALSE(Read.Maximized);
  }
}

} // namespace
