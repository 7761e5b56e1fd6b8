// SPDX-License-Identifier: MIT
#pragma once

// Test pages made in code: text rendered by libvips, turned by a known angle.

#include <cmath>
#include <string>
#include <vector>

#include <vips/vips8>

#include "SkewedPage.h"
#include "VerticalText.h"

namespace fixtures {

enum class TPageKind {
  Text,
  Columns,
  DarkBlock,
  Sparse,
  Vertical,     // Japanese set in columns, read from right to left
  Sideways,     // a text page turned a quarter counter-clockwise
  Illustration, // one large picture of smooth light greys, no text
  RuledTable,   // the rules of a table, its cells empty
  Drawing,      // a drawing of circles over a tinted panel
  ShortLine,    // three words somewhere on an empty page
};

// A paragraph of ordinary words, so lines have ascenders, descenders and word gaps.
inline std::string Paragraph(int Sentences)
{
  static const std::vector<std::string> Lines{
    "Scanned pages are rarely straight; the scanner glass and the paper feed both turn them a "
    "little.",
    "A quick brown fox jumps over the lazy dog while five boxing wizards jump quickly past.",
    "Projection profiles of text lines become sharp only when the lines run along the rows.",
    "Numbers such as 1024, 3.14159 and 42% appear in tables, figures and their captions too.",
  };
  std::string Text;
  for (int I = 0; I < Sentences; ++I)
    Text += Lines[static_cast<std::size_t>(I) % Lines.size()] + " ";
  return Text;
}

// Dark text on white, Width pixels wide, at 150 dpi.
inline vips::VImage TextBlock(const std::string& Text, int Width,
                              const char* Font = "DejaVu Serif 11")
{
  const vips::VImage Mask = vips::VImage::text(Text.c_str(), vips::VImage::option()
                                                               ->set("font", Font)
                                                               ->set("width", Width)
                                                               ->set("dpi", 150)
                                                               ->set("justify", true));
  return (255 - Mask).cast(VIPS_FORMAT_UCHAR);
}

inline vips::VImage WhitePage(int Width, int Height)
{
  return (vips::VImage::black(Width, Height) + 255).cast(VIPS_FORMAT_UCHAR);
}

constexpr int PageWidth = 1240;
constexpr int PageHeight = 1754;
constexpr int PageMargin = 120;

// Columns of 12-point Japanese at 150 dpi, a character and a half apart, every sixth one
// shorter, as where a paragraph ends.
inline vips::VImage VerticalPage()
{
  const std::vector<std::string>& Characters = CjkCharacters();
  vips::VImage Page = WhitePage(PageWidth, PageHeight);
  constexpr int Em = 25;
  std::size_t Next = 0;
  for (int Column = 0, X = PageWidth - PageMargin - Em; X > PageMargin; ++Column, X -= 38) {
    const int Count = Column % 6 == 5 ? 23 : 56;
    std::string Text;
    for (int I = 0; I < Count; ++I)
      Text += Characters[Next++ % Characters.size()];
    Page = Page.insert(VerticalColumn(Text, "Noto Serif CJK JP", 12, 150), X, PageMargin);
  }
  return Page;
}

// A picture of smooth light greys, 900 x 1200, and nothing else: its borders are the page's
// only straight lines.
inline vips::VImage IllustrationPage()
{
  const vips::VImage Noise =
    vips::VImage::gaussnoise(
      900, 1200, vips::VImage::option()->set("sigma", 1.0)->set("mean", 0.0)->set("seed", 4242))
      .gaussblur(12.0);
  const vips::VImage Picture = (Noise * (30.0 / Noise.deviate()) + 175.0).cast(VIPS_FORMAT_UCHAR);
  return WhitePage(PageWidth, PageHeight).insert(Picture, 170, 250);
}

inline vips::VImage RuledTablePage()
{
  vips::VImage Page = WhitePage(PageWidth, PageHeight).copy_memory();
  constexpr int Rows = 16;
  constexpr int Columns = 5;
  constexpr int RowHeight = 60;
  constexpr int Top = 300;
  constexpr int Width = PageWidth - 2 * PageMargin;
  for (int R = 0; R <= Rows; ++R)
    Page.draw_rect({0.0}, PageMargin, Top + R * RowHeight, Width, 2,
                   vips::VImage::option()->set("fill", true));
  for (int C = 0; C <= Columns; ++C)
    Page.draw_rect({0.0}, PageMargin + C * Width / Columns, Top, 2, Rows * RowHeight + 2,
                   vips::VImage::option()->set("fill", true));
  return Page;
}

// Dark circles of every size over a light tinted panel: the panel's edges are the page's
// only straight lines, and they are no ink/paper edges, as the tint is lighter than any
// ink threshold between the circles and the paper.
inline vips::VImage DrawingPage()
{
  vips::VImage Page = WhitePage(PageWidth, PageHeight).copy_memory();
  Page.draw_rect({225.0}, 170, 200, 900, 1350, vips::VImage::option()->set("fill", true));
  for (int I = 0; I < 70; ++I) {
    const int X = 200 + (I * 379) % 840;
    const int Y = 230 + (I * 577) % 1290;
    const int Radius = 20 + (I * 53) % 100;
    for (int Ring = 0; Ring < 4; ++Ring)
      Page.draw_circle({30.0}, X, Y, Radius + Ring);
  }
  return Page;
}

// Three short words, 11-point at 150 dpi, on an empty page: a line of under an inch.
inline vips::VImage ShortLinePage()
{
  return WhitePage(PageWidth, PageHeight)
    .insert(TextBlock("is a page", 600, "DejaVu Sans 11"), 300, 1100);
}

// The page with the pixel noise of a poor scanner: Gaussian, of deviation Deviation, clipped
// to the grey range as the scanner clips it.
inline vips::VImage Noisy(const vips::VImage& Page, double Deviation, int Seed)
{
  return (Page
          + vips::VImage::gaussnoise(
            Page.width(), Page.height(),
            vips::VImage::option()->set("sigma", Deviation)->set("mean", 0.0)->set("seed", Seed)))
    .cast(VIPS_FORMAT_UCHAR);
}

// Print so light that ink and paper differ by only Contrast grey levels, on paper of 250.
inline vips::VImage Faint(const vips::VImage& Page, int Contrast)
{
  return (250.0 - (255.0 - Page) * (Contrast / 255.0)).cast(VIPS_FORMAT_UCHAR);
}

// A 150 dpi page, 1240 x 1754 pixels (A4), grey (a sideways page is 1754 x 1240).
inline vips::VImage MakePage(TPageKind Kind)
{
  constexpr int Width = PageWidth;
  constexpr int Height = PageHeight;
  constexpr int Margin = PageMargin;
  vips::VImage Page = WhitePage(Width, Height);
  switch (Kind) {
  case TPageKind::Text:
    Page = Page.insert(TextBlock(Paragraph(24), Width - 2 * Margin), Margin, Margin);
    break;
  case TPageKind::Columns: {
    const int Column = (Width - 2 * Margin - 60) / 2;
    Page = Page.insert(TextBlock(Paragraph(14), Column, "DejaVu Sans 10"), Margin, Margin);
    Page = Page.insert(TextBlock(Paragraph(13), Column, "DejaVu Sans 10"), Margin + Column + 60,
                       Margin + 17);
    break;
  }
  case TPageKind::DarkBlock:
    Page = Page.insert(TextBlock(Paragraph(8), Width - 2 * Margin), Margin, Margin);
    Page = Page.insert((vips::VImage::black(700, 500) + 40).cast(VIPS_FORMAT_UCHAR), Margin, 700);
    Page = Page.insert(TextBlock(Paragraph(6), Width - 2 * Margin), Margin, 1260);
    break;
  case TPageKind::Sparse:
    Page = Page.insert(TextBlock("A Title Page", 900, "DejaVu Sans Bold 28"), 300, 500);
    Page = Page.insert(
      TextBlock("by its author, in the year of its making", 900, "DejaVu Serif 14"), 300, 800);
    break;
  case TPageKind::Vertical:
    Page = VerticalPage();
    break;
  case TPageKind::Sideways:
    Page = MakePage(TPageKind::Text).rot(VIPS_ANGLE_D270);
    break;
  case TPageKind::Illustration:
    Page = IllustrationPage();
    break;
  case TPageKind::RuledTable:
    Page = RuledTablePage();
    break;
  case TPageKind::Drawing:
    Page = DrawingPage();
    break;
  case TPageKind::ShortLine:
    Page = ShortLinePage();
    break;
  }
  return Page.copy(vips::VImage::option()->set("xres", 150 / 25.4)->set("yres", 150 / 25.4));
}

} // namespace fixtures
