#pragma once

// Test pages made in code: text rendered by libvips, turned by a known angle.

#include <cmath>
#include <string>
#include <vector>

#include <vips/vips8>

#include "SkewedPage.h"

namespace fixtures {

enum class TPageKind { pkText, pkColumns, pkDarkBlock, pkSparse };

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

// A 150 dpi page, 1240 x 1754 pixels (A4), grey.
inline vips::VImage MakePage(TPageKind Kind)
{
  constexpr int Width = 1240;
  constexpr int Height = 1754;
  constexpr int Margin = 120;
  vips::VImage Page = WhitePage(Width, Height);
  switch (Kind) {
  case TPageKind::pkText:
    Page = Page.insert(TextBlock(Paragraph(24), Width - 2 * Margin), Margin, Margin);
    break;
  case TPageKind::pkColumns: {
    const int Column = (Width - 2 * Margin - 60) / 2;
    Page = Page.insert(TextBlock(Paragraph(14), Column, "DejaVu Sans 10"), Margin, Margin);
    Page = Page.insert(TextBlock(Paragraph(13), Column, "DejaVu Sans 10"), Margin + Column + 60,
                       Margin + 17);
    break;
  }
  case TPageKind::pkDarkBlock:
    Page = Page.insert(TextBlock(Paragraph(8), Width - 2 * Margin), Margin, Margin);
    Page = Page.insert((vips::VImage::black(700, 500) + 40).cast(VIPS_FORMAT_UCHAR), Margin, 700);
    Page = Page.insert(TextBlock(Paragraph(6), Width - 2 * Margin), Margin, 1260);
    break;
  case TPageKind::pkSparse:
    Page = Page.insert(TextBlock("A Title Page", 900, "DejaVu Sans Bold 28"), 300, 500);
    Page = Page.insert(
      TextBlock("by its author, in the year of its making", 900, "DejaVu Serif 14"), 300, 800);
    break;
  }
  return Page.copy(vips::VImage::option()->set("xres", 150 / 25.4)->set("yres", 150 / 25.4));
}

} // namespace fixtures
