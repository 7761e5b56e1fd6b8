// SPDX-License-Identifier: MIT
// The program's preview of a page: the page as a run would write it, reduced. Its skew is
// found as a run finds it; the page is reduced before it is turned, which costs a small part
// of turning the whole page, and decoded reduced where it is not decoded for detection anyway
// (a JPEG page is detected on a copy the decoder shrinks; -r needs no detection), by the
// decoder itself where it can (JPEG, WebP). A page
// written in 1 bit is turned and thresholded whole, as it is written, then reduced.
#include "Preview.h"

#include "TurnPage.h"
#include "TurnedImage.h"

#include <algorithm>

namespace unslant {

namespace {

using vips::VImage;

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

} // namespace

TLoadedPage LoadForPreview(const TPageSource& Source, int Index,
                                         const TToolArguments& Arguments, const TLayout& Layout)
{
  if (Arguments.ForcedAngle && !Layout.OneBit)
    return {Source.Open(Index), std::nullopt, nullptr, nullptr};
  return LoadPage(Source, Index, Source.Open(Index), Arguments, Layout.OneBit);
}

VImage PreviewOf(const TPageSource& Source, int Index, const TLoadedPage& Loaded,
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

} // namespace unslant
