// SPDX-License-Identifier: MIT
// The program's preview of a page: the page as a run would write it, reduced. Its skew is
// found as a run finds it; the page is reduced before it is turned, which costs a small part
// of turning the whole page, and decoded reduced where it is not decoded for detection anyway
// (a JPEG page is detected on a copy the decoder shrinks; -r needs no detection), by the
// decoder itself where it can (JPEG, WebP). A page
// written in 1 bit is turned and thresholded whole, as it is written, then reduced.
#include "Preview.h"

#include "OutputType.h"
#include "PageReport.h"
#include "PageSteps.h"
#include "RotatedImage.h"
#include "Straighten.h"

#include <algorithm>
#include <string>

namespace unslant {

namespace {

using vips::VImage;

[[nodiscard]] TOutputType PngType()
{
  return *OutputTypeOfExtension("png");
}

// --page of Source, from 0.
[[nodiscard]] int PreviewedIndex(const TPageSource& Source, const TToolArguments& Arguments)
{
  const int Page = Arguments.Page.value_or(1);
  const int Count = Source.PageCount();
  if (Page > Count)
    throw TToolError("cannot preview page " + std::to_string(Page) + " of '" + Arguments.Input
                     + "': it has " + std::to_string(Count) + (Count == 1 ? " page" : " pages"));
  return Page - 1;
}

// The layout of a PNG file of the page, as -f makes it, at 8 bits a sample: enough to show.
[[nodiscard]] TLayout PreviewLayout(const TPage& Header, TPixelFormat Forced)
{
  TLayout Layout = OutputLayout(LayoutOf(Header), Forced, PngType());
  Layout.SixteenBits = false;
  return Layout;
}

// Image reduced so that its longest side is at most Pixels; a smaller image as it is.
[[nodiscard]] VImage Reduced(const VImage& Image, int Pixels)
{
  const int Longest = std::max(Image.width(), Image.height());
  return Longest > Pixels ? Image.resize(static_cast<double>(Pixels) / Longest) : Image;
}

// Page Index opened as small as its decoder makes it with still Pixels on its longest side
// (Longest on the page): WebP's scaled to that, JPEG's shrunk by 2, 4 or 8.
[[nodiscard]] TPage OpenedSmall(const TPageSource& Source, int Index, int Longest, int Pixels)
{
  if (Source.ScalesOnLoad() && Longest > Pixels)
    return Source.OpenScaled(Index, static_cast<double>(Pixels) / Longest);
  if (Source.ShrinksOnLoad())
    for (const int Shrink : {8, 4, 2})
      if ((Longest + Shrink - 1) / Shrink >= Pixels)
        return Source.OpenShrunk(Index, Shrink);
  return Source.Open(Index);
}

// Page Index reduced as it is decoded, made small by the decoder where it can, never held
// whole; a page of float samples is decoded whole, as only that scales them.
[[nodiscard]] VImage ReducedFromFile(const TPageSource& Source, int Index, int Pixels)
{
  VImage Page;
  {
    const TPage Header = Source.Open(Index);
    if (!Streams(Header.Image))
      return Reduced(Source.Load(Index).Image, Pixels).copy_memory();
    const int Longest = std::max(Header.Image.width(), Header.Image.height());
    Page = Reduced(OpenedSmall(Source, Index, Longest, Pixels).Image, Pixels).copy_memory();
  }
  // The JPEG decoder tells what it met only once it is closed, with the page above.
  Source.CheckDecoded();
  return Page;
}

// The page as it lies, reduced: from the bits or the decoded page that Loaded holds, else
// from the file.
[[nodiscard]] VImage ReducedPage(const TPageSource& Source, int Index, const TLoadedPage& Loaded,
                                 int Pixels)
{
  if (Loaded.Bits) // unturned, so no background shows
    return Reduced(OneBitRotated(Loaded.Bits, Loaded.Page.Image, 0.0, true), Pixels).copy_memory();
  if (Loaded.Streamed) {
    Loaded.Streamed->WaitForAll();
    return Reduced(Loaded.Streamed->Memory(), Pixels).copy_memory();
  }
  return ReducedFromFile(Source, Index, Pixels);
}

// Page Index as the preview needs it: decoded and detected as a run does, whole where its
// 1-bit output is thresholded whole; a page turned by -r is left to be decoded reduced. The
// page opened is handed over, not held here: a decoder that reports damage only when it
// closes must close with the page.
[[nodiscard]] TLoadedPage LoadForPreview(const TPageSource& Source, int Index,
                                         const TToolArguments& Arguments, const TLayout& Layout)
{
  if (Arguments.ForcedAngle && !Layout.OneBit)
    return {Source.Open(Index), std::nullopt, nullptr, nullptr};
  return LoadPage(Source, Index, Source.Open(Index), Arguments, Layout.OneBit);
}

// The page reduced, in Layout, turned by SkewDeg. A 1-bit page is turned and thresholded as
// it is written, then reduced and thresholded again, as its turn thresholds.
[[nodiscard]] VImage PreviewOf(const TPageSource& Source, int Index, const TLoadedPage& Loaded,
                               const TLayout& Layout, double SkewDeg,
                               const TToolArguments& Arguments)
{
  if (Layout.OneBit)
    return Reduced(StraightenedPage(Loaded, Layout, SkewDeg, Arguments.Background),
                   Arguments.PreviewPixels)
           >= 128.0;
  return StraightenedImage(ReducedPage(Source, Index, Loaded, Arguments.PreviewPixels), Layout,
                           SkewDeg, Arguments.Background);
}

} // namespace

int RunPreview(const TToolArguments& Arguments)
{
  const std::string& Input = Arguments.Input;
  const std::string& Output = Arguments.Output;
  CheckPaths(Arguments, Output);
  const TPageSource Source =
    Reporting("cannot read", Input, [&] { return TPageSource(Input, Arguments.MaxMegapixels); });
  const int Index = PreviewedIndex(Source, Arguments);

  PrintInput(Input);
  const TLayout Layout = Reporting(
    "cannot read", Input, [&] { return PreviewLayout(Source.Open(Index), Arguments.Format); });
  TOutput Written(Output, PngType(), {0, TTiffCompression::Default, Layout.OneBit}, 1, false);
  PrintPageHeading(Index, Source.PageCount());
  const TLoadedPage Loaded = Reporting(
    "cannot read", Input, [&] { return LoadForPreview(Source, Index, Arguments, Layout); });
  PrintFactsOf(Loaded.Page);
  const TPageTurn Turn = PageTurn(Loaded, Arguments, Input);
  const VImage Preview = Reporting("cannot read", Input, [&] {
    return PreviewOf(Source, Index, Loaded, Layout, Turn.Rotation, Arguments);
  });
  Written.Add(Preview);
  Written.Commit();
  PrintResult(Turn.Verdict);
  PrintOutcome(Describe(Layout), Output);
  return 0;
}

} // namespace unslant
