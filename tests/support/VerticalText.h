// SPDX-License-Identifier: MIT
#pragma once

// Chinese and Japanese text set in vertical columns, for the tool's tests and the skew
// benchmark's pages.

#include <string>
#include <vector>

#include <vips/vips8>

namespace fixtures {

// Common ideographs and kana, each one UTF-8 character.
inline const std::vector<std::string>& CjkCharacters()
{
  static const std::vector<std::string> Characters = [] {
    const std::string All = "縦書きの文章は右から左へ読み進める日本語中国語漢字紙面印刷頁行列"
                            "山川田畑森林空海雨雪風花鳥月星春夏秋冬東西南北上下前後時間人物"
                            "生活会社学校先生電話車道駅町村国家政治経済研究開発電気水火土金"
                            "あいうえおかくけこさしすせそたちつてとなにぬねのはひふへほまみむ";
    std::vector<std::string> Result;
    for (std::size_t I = 0; I < All.size();) {
      const auto Lead = static_cast<unsigned char>(All[I]);
      const std::size_t Length = Lead >= 0xF0 ? 4 : Lead >= 0xE0 ? 3 : Lead >= 0xC0 ? 2 : 1;
      Result.push_back(All.substr(I, Length));
      I += Length;
    }
    return Result;
  }();
  return Characters;
}

// One column of Text, top to bottom, dark on white: the layout is one character wide, so
// every character goes on its own line, and the lines are pulled together to the tight
// pitch of vertical setting (about 1.05 em).
inline vips::VImage VerticalColumn(const std::string& Text, const std::string& Font, int Points,
                                   int Dpi)
{
  const int Em = Points * Dpi / 72;
  const std::string Markup = "<span line_height=\"0.72\">" + Text + "</span>";
  const vips::VImage Mask = vips::VImage::text(
    Markup.c_str(), vips::VImage::option()
                      ->set("font", (Font + " " + std::to_string(Points)).c_str())
                      ->set("width", Em * 6 / 5)
                      ->set("dpi", Dpi));
  return (255 - Mask).cast(VIPS_FORMAT_UCHAR);
}

} // namespace fixtures
