// SPDX-License-Identifier: MIT
#include "PixelLayout.h"

#include "PageReport.h"

namespace unslant {

TLayout CommonLayout(const std::vector<TLayout>& Layouts)
{
  TLayout Common;
  Common.OneBit = !Layouts.empty();
  for (const TLayout& Layout : Layouts) {
    Common.Colour |= Layout.Colour;
    Common.Alpha |= Layout.Alpha;
    Common.OneBit &= Layout.OneBit;
    Common.SixteenBits |= Layout.SixteenBits;
  }
  return Common;
}

TLayout OutputLayout(const TLayout& Source, TPixelFormat Forced, const TOutputType& Type)
{
  TLayout Layout = Source;
  switch (Forced) {
  case TPixelFormat::Keep:
    break;
  case TPixelFormat::BlackWhite:
    Layout = {false, false, true, false};
    break;
  case TPixelFormat::Grey8:
    Layout = {false, false, false, false};
    break;
  case TPixelFormat::Rgb24:
    Layout = {true, false, false, false};
    break;
  case TPixelFormat::Rgba32:
    Layout = {true, true, false, false};
    break;
  }
  Layout.Alpha &= Type.HoldsAlpha;
  Layout.OneBit &= Type.HoldsOneBit;
  Layout.Colour &= Type.HoldsColour;
  // Grey that the type cannot hold becomes colour, or black and white where colour is no
  // option either (PBM).
  if (!Layout.Colour && !Layout.OneBit && !Type.HoldsGrey) {
    Layout.Colour = Type.HoldsColour;
    Layout.OneBit = !Type.HoldsColour;
  }
  if (Layout.OneBit)
    Layout.Alpha = false;
  Layout.SixteenBits &= Type.HoldsSixteenBits && !Layout.OneBit;
  return Layout;
}

std::string Describe(const TLayout& Layout)
{
  if (Layout.OneBit)
    return OneBitDescription;
  std::string Text = Layout.Colour ? "RGB" : "grey";
  Text += Layout.SixteenBits ? " 16-bit" : " 8-bit";
  if (Layout.Alpha)
    Text += " with alpha";
  return Text;
}

} // namespace unslant
