// SPDX-License-Identifier: MIT
#pragma once

// Pages of the kinds real scans are made of and that rendered text pages are not: Chinese
// with Latin words, a cover picture, a hatched line drawing, toned paper, a 75 dpi page,
// music. Made in code with a fixed seed, for the tool's tests (at 150 dpi) and the skew
// benchmark's pages (at 300 dpi).

#include <cmath>
#include <string>
#include <vector>

#include <vips/vips8>

#include "SkewedPage.h"
#include "VerticalText.h"

namespace fixtures {

// An A4 page at Dpi.
struct TSheet {
  int Dpi = 150;

  [[nodiscard]] int Width() const { return Dpi * 827 / 100; }
  [[nodiscard]] int Height() const { return Dpi * 1169 / 100; }
  [[nodiscard]] int Margin() const { return Dpi * 4 / 5; }
  // Pixels of a length given at 150 dpi.
  [[nodiscard]] int Scaled(int At150) const { return At150 * Dpi / 150; }
};

inline vips::VImage Blank(int Width, int Height, double Grey = 255.0)
{
  return (vips::VImage::black(Width, Height) + Grey).cast(VIPS_FORMAT_UCHAR);
}

// Markup (Pango's) set dark on white, Width pixels wide, justified.
inline vips::VImage SetText(const std::string& Markup, int Width, const std::string& Font, int Dpi)
{
  const vips::VImage Mask = vips::VImage::text(Markup.c_str(), vips::VImage::option()
                                                                 ->set("font", Font.c_str())
                                                                 ->set("width", Width)
                                                                 ->set("dpi", Dpi)
                                                                 ->set("justify", true));
  return (255 - Mask).cast(VIPS_FORMAT_UCHAR);
}

// Ordinary sentences of Latin script, Count of them.
inline std::string Sentences(int Count)
{
  static const std::vector<std::string> All{
    "Old prints were set by hand, and their lines are never quite as straight as a ruler. ",
    "The catalogue lists each volume with its place, its year and the number of its plates. ",
    "Toned paper darkens with age, and the ink of the letters fades into it at the edges. ",
    "A page of the register, numbered 1024, gives the names, the dates and the sums paid. "};
  std::string Text;
  for (int I = 0; I < Count; ++I)
    Text += All[static_cast<std::size_t>(I) % All.size()];
  return Text;
}

// Smooth random values of mean 0 and deviation Deviation, blurred by Blur pixels.
inline vips::VImage Smooth(int Width, int Height, double Blur, double Deviation, int Seed)
{
  const vips::VImage Noise =
    vips::VImage::gaussnoise(
      Width, Height, vips::VImage::option()->set("sigma", 1.0)->set("mean", 0.0)->set("seed", Seed))
      .gaussblur(Blur);
  return Noise * (Deviation / Noise.deviate());
}

// Horizontal Chinese text with Latin words, numbers and addresses among the characters, as
// in a technical paper: the lines' ideographs fill the whole em box, with no baseline of
// their own.
inline vips::VImage ChinesePage(const TSheet& Sheet = {})
{
  const std::vector<std::string>& Characters = CjkCharacters();
  static const std::vector<std::string> Latin{
    " PDF ", " https://example.org/scan ", " 2023 ", " OCR ", " ISO 216 ", " Unicode "};
  std::string Text;
  for (int I = 0; I < 900; ++I) {
    Text += Characters[static_cast<std::size_t>(I * 37 % 151) % Characters.size()];
    if (I % 29 == 11)
      Text += Latin[static_cast<std::size_t>(I / 29) % Latin.size()];
    if (I % 170 == 169)
      Text += "\n";
  }
  const vips::VImage Block =
    SetText(Text, Sheet.Width() - 2 * Sheet.Margin(), "Noto Sans CJK SC 11", Sheet.Dpi);
  return Blank(Sheet.Width(), Sheet.Height()).insert(Block, Sheet.Margin(), Sheet.Margin());
}

// A book cover scanned larger than itself: a picture of smooth greys with no straight line
// in it, filling the cover to its sharp rectangular edge, on white.
inline vips::VImage CoverPage(const TSheet& Sheet = {})
{
  const int Width = Sheet.Width() * 4 / 5;
  const int Height = Sheet.Height() * 4 / 5;
  const vips::VImage Picture =
    (Smooth(Width, Height, Sheet.Scaled(20), 40.0, 808) + 110.0).cast(VIPS_FORMAT_UCHAR);
  return Blank(Sheet.Width(), Sheet.Height())
    .insert(Picture, (Sheet.Width() - Width) / 2, (Sheet.Height() - Height) / 2);
}

// An ink drawing of a house and a tree: outlines, hatched shadows at 45 degrees, the ground
// a few level strokes, and no text.
inline vips::VImage HatchedDrawing(const TSheet& Sheet = {})
{
  vips::VImage Page = Blank(Sheet.Width(), Sheet.Height()).copy_memory();
  const std::vector<double> Ink{25.0};
  auto Line = [&](int X0, int Y0, int X1, int Y1) {
    for (int Offset = 0; Offset < Sheet.Scaled(2); ++Offset)
      Page.draw_line(Ink, Sheet.Scaled(X0), Sheet.Scaled(Y0) + Offset, Sheet.Scaled(X1),
                     Sheet.Scaled(Y1) + Offset);
  };
  // The house: walls, a roof, a door, hatched on its shadowed side.
  Line(250, 800, 750, 800);
  Line(250, 800, 250, 1300);
  Line(750, 800, 750, 1300);
  Line(200, 820, 500, 550);
  Line(500, 550, 800, 820);
  Line(430, 1300, 430, 1100);
  Line(430, 1100, 540, 1100);
  Line(540, 1100, 540, 1300);
  for (int X = 600; X < 750; X += 14)
    Line(X, 1300, std::min(750, X + 150), 1300 - std::min(150, 750 - X));
  // The tree: a trunk and a crown of hatched strokes.
  Line(950, 1300, 950, 900);
  Line(990, 1300, 990, 900);
  for (int I = 0; I < 40; ++I) {
    const int X = 850 + (I * 53) % 240;
    const int Y = 600 + (I * 97) % 300;
    Line(X, Y, X + 45, Y - 45);
  }
  // The ground.
  for (int I = 0; I < 6; ++I)
    Line(150 + I * 37, 1310 + I * 22, 1100 - I * 41, 1310 + I * 22);
  return Page;
}

// The page on toned paper: the paper's grey is Paper (old paper yellowed, or darkened to
// not much lighter than faded ink) with blotches and grain, the ink faded to Ink.
inline vips::VImage OnTonedPaper(const vips::VImage& Page, double Paper, double Ink, int Seed)
{
  const vips::VImage Stain = Smooth(Page.width(), Page.height(), 30.0, 8.0, Seed);
  const vips::VImage Grain = Smooth(Page.width(), Page.height(), 0.7, 5.0, Seed + 1);
  return (Page / 255.0 * (Paper - Ink) + Ink + Stain + Grain).cast(VIPS_FORMAT_UCHAR);
}

// Page photographed beside the dark background it lay on: a band of it down the left side.
inline vips::VImage BesideDarkBackground(const vips::VImage& Page)
{
  vips::VImage Photo = Page.copy_memory();
  Photo.draw_rect({40.0}, 0, 0, Page.width() / 12, Page.height(),
                  vips::VImage::option()->set("fill", true));
  return Photo;
}

// A text page of old print: two columns of dense lines.
inline vips::VImage OldPrintPage(const TSheet& Sheet = {})
{
  const int Gap = Sheet.Scaled(40);
  const int Column = (Sheet.Width() - 2 * Sheet.Margin() - Gap) / 2;
  const std::string Font = "DejaVu Serif 10";
  vips::VImage Page = Blank(Sheet.Width(), Sheet.Height());
  Page = Page.insert(SetText(Sentences(18), Column, Font, Sheet.Dpi), Sheet.Margin(), Sheet.Margin());
  return Page.insert(SetText(Sentences(17), Column, Font, Sheet.Dpi), Sheet.Margin() + Column + Gap,
                     Sheet.Margin());
}

// A table of contents at 75 dpi: a page of 620 x 877 pixels whose text lines are some 10
// pixels tall.
inline vips::VImage SmallContentsPage()
{
  const TSheet Sheet{75};
  std::string Text;
  for (int I = 1; I <= 28; ++I)
    Text += "Chapter " + std::to_string(I) + ". Of the roads and rivers of the province . . . "
            + std::to_string(I * 17) + "\n";
  return Blank(Sheet.Width(), Sheet.Height())
    .insert(SetText(Text, Sheet.Width() - 2 * Sheet.Margin(), "DejaVu Serif 10", 75),
            Sheet.Margin(), Sheet.Margin());
}

// A calendar of an old print: lines of dates in columns between vertical rules that run the
// height of the table, which the shear of the print has made lean by LeanDeg against its
// level lines.
inline vips::VImage RuledTablePage(double LeanDeg = 0.8, const TSheet& Sheet = {})
{
  const int Columns = 3;
  const int Left = Sheet.Margin();
  const int Column = (Sheet.Width() - 2 * Sheet.Margin()) / Columns;
  const int Top = Sheet.Margin();
  const int Bottom = Sheet.Height() - Sheet.Margin();
  vips::VImage Page = Blank(Sheet.Width(), Sheet.Height());
  for (int C = 0; C < Columns; ++C) {
    std::string Dates;
    for (int Row = 0; Row < 45; ++Row)
      Dates += std::to_string(1 + (Row * 7 + C * 13) % 28) + ". Febr. " + std::to_string(Row % 9 + 1)
               + " the feast of the day and its vigil\n";
    Page = Page.insert(SetText(Dates, Column - Sheet.Scaled(24), "DejaVu Serif 9", Sheet.Dpi),
                       Left + C * Column + Sheet.Scaled(12), Top + Sheet.Scaled(8));
  }
  Page = Page.copy_memory();
  const std::vector<double> Ink{0.0};
  const auto Lean = static_cast<int>(std::lround((Bottom - Top) * std::tan(LeanDeg * M_PI / 180.0)));
  for (int C = 0; C <= Columns; ++C)
    Page.draw_line(Ink, Left + C * Column, Top, Left + C * Column - Lean, Bottom);
  return Page;
}

// An empty form: rules across the whole sheet and down it, a frame of cells with nothing
// written in yet, that a tight scan cuts off at its edges.
inline vips::VImage EmptyFormPage(const TSheet& Sheet = {})
{
  vips::VImage Page = Blank(Sheet.Width(), Sheet.Height()).copy_memory();
  const std::vector<double> Ink{0.0};
  const int Thick = std::max(1, Sheet.Scaled(2));
  for (int Y = Sheet.Scaled(40); Y < Sheet.Height(); Y += Sheet.Scaled(56))
    Page.draw_rect(Ink, 0, Y, Sheet.Width(), Thick, vips::VImage::option()->set("fill", true));
  for (int X = Sheet.Scaled(60); X < Sheet.Width(); X += Sheet.Scaled(230))
    Page.draw_rect(Ink, X, 0, Thick, Sheet.Height(), vips::VImage::option()->set("fill", true));
  return Page;
}

// A page of text whose lines are level over the most of its width and bend towards the
// binding over the rest, BendShare of it, rising there by BendDeg, as a bound book's page
// near its fold: they line up best at 0 degrees, at the top of a broad peak that the bent
// parts pull aside.
inline vips::VImage BentTowardsTheBindingPage(double BendDeg = 0.8, double BendShare = 0.45,
                                              const TSheet& Sheet = {})
{
  const int Width = Sheet.Width() - 2 * Sheet.Margin();
  const vips::VImage Page = Blank(Sheet.Width(), Sheet.Height())
                              .insert(SetText(Sentences(30), Width, "DejaVu Serif 10", Sheet.Dpi),
                                      Sheet.Margin(), Sheet.Margin());
  const vips::VImage Xy = vips::VImage::xyz(Page.width(), Page.height());
  const vips::VImage X = Xy[0];
  const double Start = Page.width() * (1.0 - BendShare);
  const vips::VImage Along = (X > Start).ifthenelse(X - Start, 0.0);
  const vips::VImage Map = X.bandjoin(Xy[1] + Along * std::tan(BendDeg * M_PI / 180.0));
  return Page
    .mapim(Map, vips::VImage::option()->set("interpolate",
                                            vips::VInterpolate::new_from_name("bilinear")))
    .cast(VIPS_FORMAT_UCHAR);
}

// Old print whose lines bow across the page, as the page of a book that bulged on the
// scanner's glass: the ends of each line lie Sagitta pixels above its middle (a parabola),
// level where they cross the middle of the page.
inline vips::VImage BowedLinesPage(double Sagitta = 25.0, const TSheet& Sheet = {})
{
  const int Width = Sheet.Width() - 2 * Sheet.Margin();
  const vips::VImage Page = Blank(Sheet.Width(), Sheet.Height())
                              .insert(SetText(Sentences(40), Width, "DejaVu Serif 11", Sheet.Dpi),
                                      Sheet.Margin(), Sheet.Margin());
  const vips::VImage Xy = vips::VImage::xyz(Page.width(), Page.height());
  const double Half = Page.width() / 2.0;
  const vips::VImage Across = (Xy[0] - Half) / Half;
  const vips::VImage FromY = Xy[1] + Across * Across * Sagitta;
  const vips::VImage Bowed = Page.mapim(
    Xy[0].bandjoin(FromY),
    vips::VImage::option()->set("interpolate", vips::VInterpolate::new_from_name("bilinear")));
  return (FromY < Page.height() - 1).ifthenelse(Bowed, 255.0).cast(VIPS_FORMAT_UCHAR);
}

// Writing whose baseline wanders, as a hand's does: Text cut into pieces Piece pixels wide,
// each moved up or down by up to Amplitude pixels (a fixed sequence).
inline vips::VImage Wandering(const vips::VImage& Text, int Amplitude, int Piece)
{
  vips::VImage Out = Blank(Text.width(), Text.height() + 2 * Amplitude + 2);
  unsigned State = 12345u;
  for (int X = 0; X < Text.width(); X += Piece) {
    State = State * 1103515245u + 12345u;
    const int Dy = static_cast<int>((State >> 16) % (2 * Amplitude + 1)) - Amplitude;
    Out = Out.insert(Text.crop(X, 0, std::min(Piece, Text.width() - X), Text.height()), X,
                     Amplitude + 1 + Dy);
  }
  return Out;
}

// A diagram of nine circles, one inside the other, between two lines of writing above and
// two below: the circles score alike at every angle, the writing's lines peak broadly.
inline vips::VImage CirclesDiagramPage(const TSheet& Sheet = {})
{
  vips::VImage Page = Blank(Sheet.Width(), Sheet.Height()).copy_memory();
  const int Rings = 9;
  const int X = Sheet.Width() / 2;
  const int Y = Sheet.Height() / 2;
  const int Radius = Sheet.Width() / 2 - Sheet.Margin() / 2;
  for (int Ring = 1; Ring <= Rings; ++Ring)
    for (int Inner = 0; Inner < std::max(1, Sheet.Scaled(3)); ++Inner)
      Page.draw_circle({0.0}, X, Y, Radius * Ring / Rings - Inner);
  const int Width = Sheet.Width() - 2 * Sheet.Margin();
  auto Writing = [&] {
    return Wandering(SetText(Sentences(2), Width, "DejaVu Serif Italic 11", Sheet.Dpi),
                     Sheet.Scaled(4), Sheet.Scaled(40));
  };
  Page = Page.insert(Writing(), Sheet.Margin(), Sheet.Margin() / 3);
  return Page.insert(Writing(), Sheet.Margin(), Y + Radius + Sheet.Scaled(10));
}

// A page of music: staves of five level lines, noteheads on them; the bar lines and stems,
// drawn by hand, lean by a degree, a few stems much more; the print a little blurred. The level staves are what the
// page is aligned to, not its upright strokes.
inline vips::VImage MusicPage(const TSheet& Sheet = {})
{
  vips::VImage Page = Blank(Sheet.Width(), Sheet.Height()).copy_memory();
  const std::vector<double> Ink{0.0};
  const int Space = Sheet.Scaled(14); // between two lines of a staff
  const int Thick = std::max(1, Sheet.Scaled(2));
  const int Left = Sheet.Margin();
  const int Right = Sheet.Width() - Sheet.Margin();
  // An upright stroke from (X, Bottom) up by Length, leaning right by Lean.
  auto Upright = [&](int X, int Bottom, int Length, int Lean) {
    for (int Offset = 0; Offset < Thick; ++Offset)
      Page.draw_line(Ink, X + Offset, Bottom, X + Offset + Lean, Bottom - Length);
  };
  int Note = 0;
  for (int Top = Sheet.Margin(); Top + 5 * Space < Sheet.Height() - Sheet.Margin();
       Top += 9 * Space) {
    for (int Line = 0; Line < 5; ++Line)
      Page.draw_rect(Ink, Left, Top + Line * Space, Right - Left, Thick,
                     vips::VImage::option()->set("fill", true));
    const int Staff = 4 * Space + Thick;
    for (int X = Left; X <= Right; X += (Right - Left) / 4)
      Upright(std::min(X, Right - Thick), Top + Staff, Staff, Staff / 57);
    for (int X = Left + 3 * Space; X < Right - 2 * Space; X += 3 * Space, ++Note) {
      const int Y = Top + (Note * 5 % 9) * Space / 2;
      Page.draw_circle(Ink, X, Y, Space * 6 / 10, vips::VImage::option()->set("fill", true));
      const int Length = 7 * Space / 2;
      Upright(X + Space / 2, Y, Length, Note % 7 == 3 ? Length / 6 : Length / 57);
    }
  }
  return Page.gaussblur(0.8).cast(VIPS_FORMAT_UCHAR);
}

} // namespace fixtures
