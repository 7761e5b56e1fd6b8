// SPDX-License-Identifier: MIT
// Makes the skew benchmark's pages: 300 dpi A4 document pages of several kinds, turned by
// known angles, some degraded the way scans are. Writes the images and manifest.txt
// ("file angle kind" per line; angle positive = content turned counter-clockwise).
//
// With "real-kinds", the pages are of the kinds real scans showed the detector refusing
// (tests/unslant/RealKindPages.h) instead.
//
//   make-skew-pages FOLDER [COUNT] [SEED] [real-kinds]

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <vips/vips8>

#include "RealKindPages.h"
#include "SkewedPage.h"
#include "VerticalText.h"

namespace {

using vips::VImage;

// A4 in pixels at 300 dpi: 210 mm / 25.4 * 300 is 2480 and 297 mm gives 3508. With Margin on both
// sides the printed body is 2040 wide, a number on which the bounds of the page kinds below rest.
constexpr int PageWidth = 2480;
constexpr int PageHeight = 3508;
constexpr int Margin = 220;

// Family names only: TextBlock appends the point size and Heading appends " Bold" before that, so
// an entry must still make a valid Pango font description with both added. Which glyphs come out
// depends on the fonts installed.
const std::vector<std::string> Fonts{"DejaVu Serif",    "DejaVu Sans",           "Liberation Serif",
                                     "Liberation Sans", "Nimbus Roman",          "DejaVu Sans Mono",
                                     "URW Bookman",     "Liberation Sans Narrow"};

// VerticalPage picks with a fixed Between(0, 3), so a change in the length of this list needs a
// change there too.
const std::vector<std::string> CjkFonts{"Noto Serif CJK JP", "Noto Sans CJK JP",
                                        "Noto Serif CJK SC", "Noto Sans CJK TC"};

// Sentence joins these and libvips reads the result as Pango markup, so an entry must not hold a
// bare "&" or "<".
const std::vector<std::string> Words{
  "the",    "of",     "and",      "scanned",  "page",     "method",   "results", "we",
  "in",     "a",      "to",       "is",       "for",      "angle",    "image",   "measure",
  "with",   "that",   "document", "analysis", "line",     "text",     "by",      "an",
  "which",  "are",    "as",       "quickly",  "table",    "figure",   "shows",   "between",
  "each",   "value",  "system",   "paper",    "Report",   "Section",  "data",    "from",
  "these",  "it",     "has",      "been",     "over",     "jumping",  "quartz",  "vexing",
  "zephyr", "bright", "yield",    "margin",   "column",   "typeface", "(see",    "above),",
  "1998,",  "42.7%",  "Fig.",     "3;",       "however,", "although", "e.g."};

// Draws the random numbers and builds the parts that pages are put together from. All draws share
// one generator, so their order matters: one draw more or fewer shifts the numbers that everything
// after it gets for the same seed.
class TPageMaker {
public:
  explicit TPageMaker(unsigned Seed) :
    FRandom(Seed)
  {
  }

  // Both ends are included, which is why the list picks pass size() - 1. Low must not exceed High,
  // or the distribution is undefined.
  [[nodiscard]] int Between(int Low, int High)
  {
    return std::uniform_int_distribution<int>(Low, High)(FRandom);
  }
  // High itself is excluded, unlike in Between.
  [[nodiscard]] double Uniform(double Low, double High)
  {
    return std::uniform_real_distribution<double>(Low, High)(FRandom);
  }

  [[nodiscard]] std::string Sentence(int WordCount)
  {
    std::string Text;
    // Words are drawn independently, so they may repeat; a count of 0 gives an empty string.
    for (int I = 0; I < WordCount; ++I) {
      if (I)
        Text += ' ';
      Text += Words[static_cast<std::size_t>(Between(0, static_cast<int>(Words.size()) - 1))];
    }
    return Text;
  }

  [[nodiscard]] std::string Font()
  {
    return Fonts[static_cast<std::size_t>(Between(0, static_cast<int>(Fonts.size()) - 1))];
  }

  // Grey text block on white, Width pixels wide.
  [[nodiscard]] VImage TextBlock(const std::string& Font, int Points, int Width, int Words,
                                 bool Justify = true)
  {
    // Words is the parameter here, a count, and hides the word list of the same name. The text
    // wraps at Width and the image is as tall as its lines need, so callers must read the size
    // from the result. At 300 dpi, 12 points are 12 * 300 / 72 = 50 pixels.
    const VImage Mask = VImage::text(Sentence(Words).c_str(),
                                     VImage::option()
                                       ->set("font", (Font + " " + std::to_string(Points)).c_str())
                                       ->set("width", Width)
                                       ->set("dpi", 300)
                                       ->set("justify", Justify));
    // The mask is 255 where there is ink, so it is inverted to dark on white. Arithmetic in
    // libvips gives floats, and the cast keeps a page that the block is inserted into at 8 bits.
    return (255 - Mask).cast(VIPS_FORMAT_UCHAR);
  }

  // Noise of mean 0 blurred by Blur pixels, with the deviation Deviation.
  [[nodiscard]] VImage Smooth(int Width, int Height, double Blur, double Deviation)
  {
    // The seed comes from the shared generator, so that this noise follows the program's seed;
    // without the option libvips picks one itself.
    const VImage Noise =
      VImage::gaussnoise(
        Width, Height,
        VImage::option()->set("sigma", 1.0)->set("mean", 0.0)->set("seed", Between(1, 1 << 30)))
        .gaussblur(Blur);
    // Blurring flattens the noise by an amount that depends on Blur, so the deviation left is
    // measured and scaled: if 0.25 is left and 45 is asked for, the factor is 180. The result is
    // float with negative values, and callers add an offset before casting.
    return Noise * (Deviation / Noise.deviate());
  }

  // A block of smoothly varying grey, like a photograph.
  [[nodiscard]] VImage Photo(int Width, int Height)
  {
    // A ramp across the width, from 0 at the left to just under 80 at the right.
    const VImage Shade = VImage::xyz(Width, Height)[0] * (80.0 / Width);
    // The mean grey therefore runs from 80 to 160 from left to right, with a deviation of 45
    // around it; the cast clips what falls outside 0 to 255.
    return (Smooth(Width, Height, Uniform(6.0, 25.0), 45.0) + 80 + Shade).cast(VIPS_FORMAT_UCHAR);
  }

  // A line drawing: boxes, a circle, slanted lines and a caption.
  [[nodiscard]] VImage Figure(int Width, int Height)
  {
    // The draw calls paint in place, so they need an image held in memory rather than a pipeline
    // still to be computed.
    VImage Tile = (VImage::black(Width, Height) + 255).cast(VIPS_FORMAT_UCHAR).copy_memory();
    const std::vector<double> Ink{20.0};
    for (int I = 0; I < 4; ++I) {
      // A corner in the first half and a side of at most half keep each box inside the tile: with
      // Width 2040, 1020 + 1020 just reaches the edge. The lower limits 80 and 60 need a tile of
      // at least 160 x 120.
      const int X = Between(0, Width / 2);
      const int Y = Between(0, Height / 2);
      Tile.draw_rect(Ink, X, Y, Between(80, Width / 2), Between(60, Height / 2),
                     VImage::option()->set("fill", false));
    }
    Tile.draw_circle(Ink, Width / 2, Height / 2, Height / 4);
    // Both ends are free, so these lines share no direction that could pass for the skew of the
    // page.
    for (int I = 0; I < 6; ++I)
      Tile.draw_line(Ink, Between(0, Width), Between(0, Height), Between(0, Width),
                     Between(0, Height));
    return Tile;
  }

  // Adds whole list entries, since a character takes several bytes in UTF-8 and picking bytes
  // would break it. The count is of entries, not of bytes.
  [[nodiscard]] std::string CjkText(int Characters)
  {
    const std::vector<std::string>& All = fixtures::CjkCharacters();
    std::string Text;
    for (int I = 0; I < Characters; ++I)
      Text += All[static_cast<std::size_t>(Between(0, static_cast<int>(All.size()) - 1))];
    return Text;
  }

  [[nodiscard]] VImage Table(const std::string& Font, int Width, int Rows, int Columns)
  {
    const int RowHeight = 90;
    // The last horizontal rule starts at Rows * 90 and takes 3 rows, so the 4 extra pixels hold
    // it.
    const int Height = Rows * RowHeight + 4;
    VImage Tile = (VImage::black(Width, Height) + 255).cast(VIPS_FORMAT_UCHAR).copy_memory();
    const std::vector<double> Ink{0.0};
    // Leaves room for the last vertical rule in the same way: for 2040 pixels and 6 columns a cell
    // is 339 wide, and the rule at 2034 ends inside the tile.
    const int CellWidth = (Width - 4) / Columns;
    for (int R = 0; R < Rows; ++R)
      for (int C = 0; C < Columns; ++C) {
        // Wraps 30 pixels short of the cell, for 15 pixels of space on either side.
        const VImage Cell = TextBlock(Font, 9, CellWidth - 30, Between(1, 3), false);
        // Text that wraps to more lines than the row can hold, or has a word too wide for the
        // cell, is dropped and the cell stays empty, so text never runs over a rule.
        if (Cell.width() < CellWidth && Cell.height() < RowHeight)
          Tile =
            Tile.insert(Cell, C * CellWidth + 15, R * RowHeight + (RowHeight - Cell.height()) / 2);
      }
    // Each insert has made a new image on top of the last; they are computed into memory here
    // because the rules are drawn in place.
    Tile = Tile.copy_memory();
    for (int R = 0; R <= Rows; ++R)
      Tile.draw_rect(Ink, 0, R * RowHeight, Width, 3);
    for (int C = 0; C <= Columns; ++C)
      Tile.draw_rect(Ink, C * CellWidth, 0, 3, Height);
    return Tile;
  }

private:
  // Changed by every draw. The page functions take the maker by reference, because a copy would
  // repeat the same numbers.
  std::mt19937 FRandom;
};

// Places blocks one under another in a column from Top; returns the y where it stopped.
int FillColumn(TPageMaker& Maker, VImage& Page, int Left, int Width, int Top, int Bottom,
               const std::string& Font, int Points)
{
  // If Top is already at or past Bottom, nothing is placed and Top comes back unchanged.
  int Y = Top;
  while (Y < Bottom) {
    const VImage Block = Maker.TextBlock(Font, Points, Width, Maker.Between(40, 120));
    // A block that does not fit ends the column and is not cut, so the foot of a column is ragged.
    if (Y + Block.height() > Bottom)
      break;
    Page = Page.insert(Block, Left, Y);
    // The gap grows with the type: 40 pixels at 10 points, about one line. It is also added after
    // the last block, so the returned y can lie past Bottom: a block ending at 1290 of 1300 gives
    // 1330.
    Y += Block.height() + Points * 4;
  }
  return Y;
}

[[nodiscard]] VImage WhitePage()
{
  // One band of 8-bit grey, not yet in memory: functions that draw on it call copy_memory first,
  // while those that insert into it need not.
  return (VImage::black(PageWidth, PageHeight) + 255).cast(VIPS_FORMAT_UCHAR);
}

[[nodiscard]] VImage Heading(TPageMaker& Maker, VImage Page, const std::string& Font, int& Y)
{
  // The title may wrap, so Y moves on by its real height. Y is both input and output: the caller
  // goes on from the value left in it.
  const VImage Title = Maker.TextBlock(Font + " Bold", Maker.Between(16, 24),
                                       PageWidth - 2 * Margin, Maker.Between(3, 7), false);
  Page = Page.insert(Title, Margin, Y);
  Y += Title.height() + 80;
  return Page;
}

// A rule Thickness pixels wide from (X0, Y0) to (X1, Y1).
void DrawRule(VImage& Tile, int X0, int Y0, int X1, int Y1, int Thickness)
{
  const std::vector<double> Ink{15.0};
  for (int Offset = 0; Offset < Thickness; ++Offset) {
    // draw_line is one pixel wide, so thickness comes from parallel copies shifted across the
    // line: sideways for a steep one, downwards for a flat one. Shifting a vertical rule downwards
    // would only lengthen it.
    const bool Steep = std::abs(Y1 - Y0) > std::abs(X1 - X0);
    Tile.draw_line(Ink, X0 + (Steep ? Offset : 0), Y0 + (Steep ? 0 : Offset),
                   X1 + (Steep ? Offset : 0), Y1 + (Steep ? 0 : Offset));
  }
}

void DrawBox(VImage& Tile, int X, int Y, int Width, int Height, int Thickness)
{
  // The right and bottom rules begin at X + Width and Y + Height and thicken outwards, so the box
  // takes up to Thickness pixels more than its size.
  DrawRule(Tile, X, Y, X + Width, Y, Thickness);
  DrawRule(Tile, X, Y + Height, X + Width, Y + Height, Thickness);
  DrawRule(Tile, X, Y, X, Y + Height, Thickness);
  DrawRule(Tile, X + Width, Y, X + Width, Y + Height, Thickness);
}

// Chinese or Japanese text in columns read from right to left, each column one paragraph
// line or the end of one (shorter, and the next one indented by a character).
[[nodiscard]] VImage VerticalPage(TPageMaker& Maker)
{
  VImage Page = WhitePage();
  const std::string Font = CjkFonts[static_cast<std::size_t>(Maker.Between(0, 3))];
  const int Points = Maker.Between(10, 14);
  // Points to pixels at 300 dpi, rounded down: 10 points give 41, 14 give 58.
  const int Em = Points * 300 / 72;
  const int Pitch = static_cast<int>(Em * Maker.Uniform(1.6, 2.0));
  // Characters in a full column, counting 1.05 em for each: 3068 * 100 / 105 is 2921, and divided
  // by 41 that makes 71. Multiplying first keeps the arithmetic in integers.
  const int Full = (PageHeight - 2 * Margin) * 100 / 105 / Em;
  bool Indent = true;
  // Starts one character in from the right margin and steps left by the pitch, the reading order
  // of vertical text.
  for (int X = PageWidth - Margin - Em; X > Margin; X -= Pitch) {
    const bool Ends = Maker.Between(0, 5) == 0;
    // An indented column gets one character fewer, so that a full one ends at the same foot as its
    // neighbours. A paragraph's last column draws at least 3, so at least 2 remain after the
    // indent.
    const int Characters = (Ends ? Maker.Between(3, Full - 1) : Full) - (Indent ? 1 : 0);
    const VImage Column = fixtures::VerticalColumn(Maker.CjkText(Characters), Font, Points, 300);
    Page = Page.insert(Column, X, Margin + (Indent ? Em * 105 / 100 : 0));
    // The column after a paragraph's end opens the next paragraph, which is why Indent also starts
    // out true.
    Indent = Ends;
  }
  return Page;
}

// A page of nothing but a line drawing, as a technical drawing or a plan: a frame, boxes,
// rules, a few slanted lines and circles.
[[nodiscard]] VImage DrawingPage(TPageMaker& Maker)
{
  VImage Tile = WhitePage().copy_memory();
  // Half of the drawings have a frame, so a detector can't count on finding one.
  if (Maker.Between(0, 1))
    DrawBox(Tile, Margin, Margin, PageWidth - 2 * Margin, PageHeight - 2 * Margin,
            Maker.Between(3, 6));
  for (int I = 0; I < 6; ++I)
    DrawBox(Tile, Maker.Between(Margin + 100, 1400), Maker.Between(Margin + 100, 2400),
            Maker.Between(200, 900), Maker.Between(150, 800), Maker.Between(2, 4));
  // Slanted lines at 30 to 60 degrees, as a drawing's diagonals are.
  for (int I = 0; I < 5; ++I) {
    // Keeping 600 from the margins, the largest Reach, holds the lines within the margins
    // sideways. Vertically they can run further, as a slope of up to 1.73 makes 600 across into
    // 1039 down.
    const int X = Maker.Between(Margin + 600, PageWidth - Margin - 600);
    const int Y = Maker.Between(Margin + 600, PageHeight - Margin - 600);
    const double Slope = std::tan(Maker.Uniform(30.0, 60.0) * std::numbers::pi / 180.0);
    const int Reach = Maker.Between(200, 600);
    const int Sign = Maker.Between(0, 1) ? 1 : -1;
    DrawRule(Tile, X - Reach, Y - Sign * static_cast<int>(Reach * Slope), X + Reach,
             Y + Sign * static_cast<int>(Reach * Slope), 3);
  }
  // A centre at 600 to 1900 and a radius up to 400 keep the circles on the page.
  for (int I = 0; I < 3; ++I)
    Tile.draw_circle({15.0}, Maker.Between(600, 1900), Maker.Between(600, 2900),
                     Maker.Between(80, 400));
  return Tile;
}

// Line art in dark ink over a light tinted panel, as in a picture book: the panel's edges are
// the only straight lines, and they are steps between two greys lighter than any ink
// threshold between the ink and the paper.
[[nodiscard]] VImage LineArtPage(TPageMaker& Maker)
{
  VImage Tile = WhitePage().copy_memory();
  const int Width = Maker.Between(1400, PageWidth - 2 * Margin);
  const int Height = Maker.Between(1800, 2600);
  const int Left = (PageWidth - Width) / 2;
  Tile.draw_rect({Maker.Uniform(215.0, 232.0)}, Left, Margin, Width, Height,
                 VImage::option()->set("fill", true));
  for (int I = 0; I < Maker.Between(60, 120); ++I) {
    // The inset of 150 exceeds the largest circle, 140 + 5, so no ink touches the panel's edge and
    // its step between greys stays unbroken.
    const int X = Maker.Between(Left + 150, Left + Width - 150);
    const int Y = Maker.Between(Margin + 150, Margin + Height - 150);
    const int Radius = Maker.Between(30, 140);
    // Six circles with radii one pixel apart make a single stroke about six pixels wide.
    for (int Ring = 0; Ring < 6; ++Ring)
      Tile.draw_circle({25.0}, X, Y, Radius + Ring);
  }
  return Tile;
}

// A large picture with a one-line caption under it, as on a book cover or a plate.
[[nodiscard]] VImage PicturePage(TPageMaker& Maker)
{
  VImage Page = WhitePage();
  const int Width = Maker.Between(1500, PageWidth - 2 * Margin);
  const int Height = Maker.Between(1800, 2600);
  const int Left = (PageWidth - Width) / 2;
  // A dark picture stands apart from the paper; a light one has the grey of ink and paper
  // all through it.
  const VImage Photo = Maker.Photo(Width, Height);
  // The light version maps 0 to 110 and reaches white at about 241, so it has no deep black and
  // its brightest parts merge with the paper.
  Page = Page.insert(Maker.Between(0, 1) ? Photo : (Photo * 0.6 + 110).cast(VIPS_FORMAT_UCHAR),
                     Left, Margin);
  const VImage Caption =
    Maker.TextBlock(Maker.Font(), Maker.Between(10, 14), Width, Maker.Between(4, 9), false);
  return Page.insert(Caption, Left, Margin + Height + 60);
}

// A ruled table, its cells empty: a form before it is filled in.
[[nodiscard]] VImage TableOnlyPage(TPageMaker& Maker)
{
  VImage Tile = WhitePage().copy_memory();
  const int Rows = Maker.Between(10, 20);
  const int Columns = Maker.Between(3, 7);
  const int Width = PageWidth - 2 * Margin;
  const int RowHeight = Maker.Between(80, 100);
  const int Thick = Maker.Between(2, 4);
  // Centred, so that no turn within the benchmark's range takes it past the page's edge.
  const int Top = (PageHeight - Rows * RowHeight) / 2;
  // The rule under the first row is twice as thick, like the one below a table's heading.
  for (int R = 0; R <= Rows; ++R)
    DrawRule(Tile, Margin, Top + R * RowHeight, Margin + Width, Top + R * RowHeight,
             R == 1 ? 2 * Thick : Thick);
  for (int C = 0; C <= Columns; ++C) {
    // Multiplying before dividing puts the last rule exactly at the right end: 7 * 2040 / 7 is
    // 2040, where 7 * (2040 / 7) would stop at 2037.
    const int X = Margin + C * Width / Columns;
    DrawRule(Tile, X, Top, X, Top + Rows * RowHeight, Thick);
  }
  return Tile;
}

// One short line of text somewhere on an empty page.
[[nodiscard]] VImage ShortLinePage(TPageMaker& Maker)
{
  const VImage Line =
    Maker.TextBlock(Maker.Font(), Maker.Between(11, 16), 1200, Maker.Between(3, 6), false);
  // The line wraps at 1200, so the upper bound for x stays well above Margin (about 1060 against
  // 220) and the range is valid.
  return WhitePage().insert(Line, Maker.Between(Margin, PageWidth - Margin - Line.width()),
                            Maker.Between(Margin, PageHeight - Margin));
}

// Paper with nothing printed: its grain and some blotches.
[[nodiscard]] VImage PaperPage(TPageMaker& Maker)
{
  // Fine grain and broad blotches are added around a mean of 236. Both have mean 0, and their
  // joint deviation is about 7, so the paper mostly stays short of pure white.
  return (Maker.Smooth(PageWidth, PageHeight, 0.5, 4.0)
          + Maker.Smooth(PageWidth, PageHeight, 30.0, 6.0) + 236.0)
    .cast(VIPS_FORMAT_UCHAR);
}

// A photograph filling the page, with no straight edge in it.
[[nodiscard]] VImage CloudPage(TPageMaker& Maker)
{
  return Maker.Photo(PageWidth, PageHeight);
}

// Text printed so light that ink and paper differ by only Contrast grey levels.
[[nodiscard]] VImage Faint(const VImage& Page, int Contrast)
{
  // White becomes 251 and black 251 - Contrast: for 30, ink is at 221. The 4 taken off leaves the
  // paper just short of pure white.
  return (255.0 - (255.0 - Page) * (Contrast / 255.0) - 4.0).cast(VIPS_FORMAT_UCHAR);
}

// Declared ahead because the two functions call each other: faint and sideways pages start from a
// "text" page. The recursion stops there, as MakeOtherKind returns nothing for "text".
[[nodiscard]] VImage MakeKind(TPageMaker& Maker, const std::string& Kind);

// Pages other than the ordinary ones: the kinds of page a straightener also meets.
[[nodiscard]] std::optional<VImage> MakeOtherKind(TPageMaker& Maker, const std::string& Kind)
{
  if (Kind == "blank")
    return WhitePage();
  if (Kind == "paper")
    return PaperPage(Maker);
  if (Kind == "cloud")
    return CloudPage(Maker);
  if (Kind == "vertical")
    return VerticalPage(Maker);
  if (Kind == "drawing")
    return DrawingPage(Maker);
  if (Kind == "picture")
    return PicturePage(Maker);
  if (Kind == "lineart")
    return LineArtPage(Maker);
  if (Kind == "tableonly")
    return TableOnlyPage(Maker);
  if (Kind == "shortline")
    return ShortLinePage(Maker);
  // The quarter turn makes the page 3508 x 2480, so later steps must take the size from the image
  // and not from PageWidth and PageHeight.
  if (Kind == "sideways")
    return MakeKind(Maker, "text").rot(VIPS_ANGLE_D90);
  // The contrast is the number after the five letters: "faint22" gives 22. A kind without digits
  // there would make std::stoi throw.
  if (Kind.starts_with("faint"))
    return Faint(MakeKind(Maker, "text"), std::stoi(Kind.substr(5)));
  return std::nullopt;
}

[[nodiscard]] VImage MakeKind(TPageMaker& Maker, const std::string& Kind)
{
  if (std::optional<VImage> Other = MakeOtherKind(Maker, Kind))
    return *Other;
  VImage Page = WhitePage();
  const std::string Font = Maker.Font();
  const int Points = Maker.Between(9, 12);
  const int Body = PageWidth - 2 * Margin;
  int Y = Margin;
  if (Kind == "title") {
    for (int I = 0; I < 3; ++I) {
      const VImage Line =
        Maker.TextBlock(Font, Maker.Between(20, 36), Body, Maker.Between(2, 5), false);
      Page = Page.insert(Line, (PageWidth - Line.width()) / 2, 900 + I * 420);
    }
    return Page;
  }
  // From here on each kind has a heading, and Y stands below it. A name matched by no branch would
  // come out as a page with only its heading.
  Page = Heading(Maker, Page, Font, Y);
  if (Kind == "text") {
    FillColumn(Maker, Page, Margin, Body, Y, PageHeight - Margin, Font, Points);
  } else if (Kind == "columns") {
    const int Gap = 90;
    const int Width = (Body - Gap) / 2;
    FillColumn(Maker, Page, Margin, Width, Y, PageHeight - Margin, Font, Points);
    // Starting up to 60 pixels lower keeps the lines of the two columns from always being level
    // with each other.
    FillColumn(Maker, Page, Margin + Width + Gap, Width, Y + Maker.Between(0, 60),
               PageHeight - Margin, Font, Points);
  } else if (Kind == "figure") {
    Y = FillColumn(Maker, Page, Margin, Body, Y, 1300, Font, Points);
    Page = Page.insert(Maker.Figure(Body, 1000), Margin, Y);
    // The figure is 1000 high, so this leaves 100 pixels below it.
    FillColumn(Maker, Page, Margin, Body, Y + 1100, PageHeight - Margin, Font, Points);
  } else if (Kind == "photo") {
    const int Width = Maker.Between(900, Body);
    Page = Page.insert(Maker.Photo(Width, Maker.Between(700, 1400)), Margin, Y);
    // A fixed step past the tallest photograph, 1400, so at least 100 pixels stay free whatever
    // height was drawn.
    Y += 1500;
    FillColumn(Maker, Page, Margin, Body, Y, PageHeight - Margin, Font, Points);
  } else if (Kind == "table") {
    Y = FillColumn(Maker, Page, Margin, Body, Y, 1000, Font, Points);
    const VImage Grid = Maker.Table(Font, Body, Maker.Between(8, 16), Maker.Between(3, 6));
    Page = Page.insert(Grid, Margin, Y);
    FillColumn(Maker, Page, Margin, Body, Y + Grid.height() + 80, PageHeight - Margin, Font,
               Points);
  }
  return Page;
}

[[nodiscard]] VImage Coloured(const VImage& Grey, TPageMaker& Maker)
{
  const VImage Rgb = Grey.colourspace(VIPS_INTERPRETATION_sRGB);
  // A factor for each band: black ink stays 0, while white paper becomes 255 in red, 237 to 255 in
  // green and 209 to 247 in blue, a yellowish tint.
  const std::vector<double> Paper{1.0, Maker.Uniform(0.93, 1.0), Maker.Uniform(0.82, 0.97)};
  return (Rgb * Paper)
    .cast(VIPS_FORMAT_UCHAR)
    .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// What to draw and how to spoil it. The damage is applied in several places: colour and border in
// main around the turn, the others in Save after it.
struct TJob {
  std::string Kind;
  std::string Damage; // none, noise, blur, jpeg, border, g4, colour
};

// Pages without a skew of their own: never to be turned.
[[nodiscard]] bool Unskewed(const std::string& Kind)
{
  return Kind == "blank" || Kind == "paper" || Kind == "cloud";
}

// Depends on the index alone, so a page number has the same kind and damage whatever the seed or
// the count. Index 45 is in cycle 2 with kind 45 % 20 = 5, "title", and damage 22 % 9 = 4, "jpeg".
[[nodiscard]] TJob JobFor(int Index)
{
  // "unskewed" is a slot and not a kind that MakeKind knows; it must be replaced by one of
  // UnskewedJobs before the job is returned.
  static const std::vector<std::string> Kinds{
    "text",    "columns",  "figure",  "photo",     "table",     "title",    "vertical",
    "picture", "drawing",  "faint30", "tableonly", "shortline", "sideways", "text",
    "columns", "vertical", "picture", "lineart",   "faint15",   "unskewed"};
  static const std::vector<std::string> Damages{"none",   "colour", "noise", "blur",  "jpeg",
                                                "border", "g4",     "none",  "colour"};
  static const std::vector<TJob> UnskewedJobs{
    {"blank", "none"}, {"paper", "none"}, {"blank", "noise"}, {"cloud", "none"}, {"paper", "jpeg"}};
  static const std::vector<std::string> FaintContrasts{"faint30", "faint22", "faint15"};
  const std::size_t Cycle = static_cast<std::size_t>(Index) / Kinds.size();
  std::string Kind = Kinds[static_cast<std::size_t>(Index) % Kinds.size()];
  // The damage changes every second page. Twenty kinds make ten steps through nine damages, so
  // each slot meets the next damage in the next cycle.
  std::string Damage = Damages[static_cast<std::size_t>(Index / 2) % Damages.size()];
  if (Kind == "unskewed")
    return UnskewedJobs[Cycle % UnskewedJobs.size()];
  // The two faint slots rotate through the contrasts two places apart: 30 and 15 in cycle 0, 22
  // and 30 in cycle 1, 15 and 22 in cycle 2.
  if (Kind.starts_with("faint")) {
    // Faint print survives neither thresholding to one bit nor heavy noise.
    Kind = FaintContrasts[(Cycle + (Kind == "faint15" ? 2 : 0)) % FaintContrasts.size()];
    if (Damage == "g4" || Damage == "noise")
      Damage = "none";
  }
  // Replaces the damage chosen above, so short lines alternate between noise and jpeg from cycle
  // to cycle.
  if (Kind == "shortline")
    Damage = Cycle % 2 ? "jpeg" : "noise";
  return {Kind, Damage};
}

[[nodiscard]] double AngleFor(int Index, TPageMaker& Maker)
{
  static const std::vector<double> Fixed{0.0, 0.05, -0.05, 10.0, -10.0, 0.5, -0.3, 9.7};
  // The first pages get chosen angles, among them no turn, a barely visible one and the ends of
  // the range. They take nothing from the generator.
  if (static_cast<std::size_t>(Index) < Fixed.size())
    return Fixed[static_cast<std::size_t>(Index)];
  // Rounded before the page is turned, so the three decimals written to the manifest are the very
  // angle used.
  return std::round(Maker.Uniform(-10.0, 10.0) * 1000.0) / 1000.0;
}

[[nodiscard]] std::string Save(VImage Page, const std::string& Folder, int Index,
                               const std::string& Damage, TPageMaker& Maker)
{
  char Name[32];
  // libvips keeps resolution in pixels per millimetre: 300 / 25.4 is 11.8.
  Page = Page.copy(VImage::option()->set("xres", 300 / 25.4)->set("yres", 300 / 25.4));
  // Noise and blur come after the turn, as a scanner adds them, so the turn's interpolation
  // doesn't smooth the noise.
  if (Damage == "noise")
    Page = (Page
            + VImage::gaussnoise(Page.width(), Page.height(),
                                 VImage::option()->set("sigma", 14.0)->set("mean", 0.0)))
             .cast(VIPS_FORMAT_UCHAR);
  if (Damage == "blur")
    Page = Page.gaussblur(1.2).cast(VIPS_FORMAT_UCHAR);
  if (Damage == "jpeg") {
    std::snprintf(Name, sizeof Name, "page-%03d.jpg", Index);
    Page.jpegsave((Folder + "/" + Name).c_str(), VImage::option()->set("Q", Maker.Between(35, 60)));
  } else if (Damage == "g4") {
    // The comparison gives 0 or 255, which goes into one bit a pixel; grey above 140 becomes
    // paper.
    std::snprintf(Name, sizeof Name, "page-%03d.tif", Index);
    (Page > 140)
      .tiffsave((Folder + "/" + Name).c_str(),
                VImage::option()
                  ->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_CCITTFAX4)
                  ->set("bitdepth", 1)
                  ->set("resunit", VIPS_FOREIGN_TIFF_RESUNIT_INCH));
  } else {
    std::snprintf(Name, sizeof Name, "page-%03d.png", Index);
    Page.pngsave((Folder + "/" + Name).c_str());
  }
  // The name without its folder, since readers of the manifest put their own folder in front.
  return Name;
}

// Toned paper: yellowed, or darkened until faded ink is not much darker.
[[nodiscard]] VImage Toned(const VImage& Page, bool Dark, int Seed)
{
  const VImage Grey = fixtures::OnTonedPaper(Page, Dark ? 150.0 : 205.0, Dark ? 60.0 : 45.0, Seed);
  return (Grey.colourspace(VIPS_INTERPRETATION_sRGB) * std::vector<double>{1.0, 0.92, 0.74})
    .cast(VIPS_FORMAT_UCHAR)
    .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// A page of one of the kinds real scans showed refused, and the grey of its corners once
// turned (-1: the paper's own).
struct TRealKind {
  VImage Page;
  double Corners;
};

[[nodiscard]] TRealKind MakeRealKind(const std::string& Kind, int Index)
{
  const fixtures::TSheet Sheet{300};
  if (Kind == "chinese")
    return {fixtures::ChinesePage(Sheet), 255.0};
  if (Kind == "cover")
    return {fixtures::CoverPage(Sheet), 255.0};
  if (Kind == "hatching")
    return {fixtures::HatchedDrawing(Sheet), 255.0};
  if (Kind == "toned")
    return {Toned(fixtures::OldPrintPage(Sheet), false, Index), -1.0};
  if (Kind == "darktoned" || Kind == "whitecorners")
    return {Toned(fixtures::OldPrintPage(Sheet), true, Index), Kind == "darktoned" ? -1.0 : 255.0};
  if (Kind == "small75")
    return {fixtures::SmallContentsPage(), 255.0};
  return {fixtures::MusicPage(Sheet), 255.0};
}

[[nodiscard]] std::string RealKindFor(int Index)
{
  static const std::vector<std::string> Kinds{"chinese", "cover",     "hatching",     "toned",
                                              "darktoned", "small75", "whitecorners", "music"};
  return Kinds[static_cast<std::size_t>(Index) % Kinds.size()];
}

// The real kinds' pages, each turned with its own corners.
void MakeRealKinds(TPageMaker& Maker, const std::string& Folder, int Count, std::ostream& Manifest)
{
  for (int Index = 0; Index < Count; ++Index) {
    const std::string Kind = RealKindFor(Index);
    const double Angle = std::round(Maker.Uniform(-10.0, 10.0) * 1000.0) / 1000.0;
    const TRealKind Made = MakeRealKind(Kind, Index);
    const VImage Page = Made.Page.copy_memory();
    const double Corners = Made.Corners >= 0.0 ? Made.Corners : Page.extract_band(0).percent(90.0);
    const std::string Name =
      Save(fixtures::Skewed(Page, Angle, Corners), Folder, Index, "none", Maker);
    Manifest << Name << ' ' << Angle << ' ' << Kind << "-none\n";
  }
}

} // namespace

int main(int argc, char** argv)
{
  if (VIPS_INIT(argv[0]) || argc < 2) {
    std::cerr << "usage: make-skew-pages FOLDER [COUNT] [SEED]\n";
    return 2;
  }
  const std::string Folder = argv[1];
  const int Count = argc > 2 ? std::stoi(argv[2]) : 50;
  TPageMaker Maker(argc > 3 ? static_cast<unsigned>(std::stoul(argv[3])) : 7u);
  std::ofstream Manifest(Folder + "/manifest.txt");
  try {
    if (argc > 4 && std::string(argv[4]) == "real-kinds") {
      MakeRealKinds(Maker, Folder, Count, Manifest);
      return 0;
    }
    for (int Index = 0; Index < Count; ++Index) {
      const TJob Job = JobFor(Index);
      const double Angle = Unskewed(Job.Kind) ? 0.0 : AngleFor(Index, Maker);
      VImage Page = MakeKind(Maker, Job.Kind);
      if (Job.Damage == "colour")
        Page = Coloured(Page, Maker);
      Page = fixtures::Skewed(Page, Angle, Job.Damage == "border" ? 25.0 : 255.0);
      const std::string Name = Save(Page, Folder, Index, Job.Damage, Maker);
      Manifest << Name << ' ' << Angle << ' ' << Job.Kind << '-' << Job.Damage << '\n';
      std::cout << Name << ' ' << Angle << ' ' << Job.Kind << '-' << Job.Damage << std::endl;
    }
  } catch (const vips::VError& Error) {
    std::cerr << "make-skew-pages: " << Error.what() << '\n';
    return 1;
  }
  return 0;
}
