// SPDX-License-Identifier: MIT
#pragma once

// What the PDF tests check on a file: its pages detected and turned as the tool does it, the
// result rendered with poppler and detected again.

#include "DetectionPlan.h"
#include "PageDetection.h"
#include "PdfDocument.h"
#include "PdfError.h"
#include "PdfFixtures.h"
#include "TempDir.h"

#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fixtures::pdf {

// The tool's detection settings, by a page's size, with its pixel limit.
inline unslant::pdf::TDetectionOptions ToolOptions(int MaxMegapixels = 500)
{
  unslant::pdf::TDetectionOptions Options;
  Options.MaxPixels = std::int64_t{MaxMegapixels} * 1'000'000;
  Options.Reduction = unslant::DetectionReduction;
  Options.Settings = [](int Width, int Height) {
    return unslant::DetectionSettings(unslant::TToolArguments{}, Width, Height);
  };
  return Options;
}

// The tool's skip angle: a smaller skew leaves the page as it is.
constexpr double SkipAngle = 0.01;

// Every page of In detected, the skewed ones turned back, written to Out.
inline std::vector<unslant::pdf::TPageDetection> Straighten(const std::filesystem::path& In,
                                                            const std::filesystem::path& Out,
                                                            const unslant::pdf::TDetectionOptions& Options = ToolOptions(),
                                                            std::uint32_t Background = 0xFFFFFFFF)
{
  unslant::pdf::TPdfDocument Document(In.string());
  std::vector<unslant::pdf::TPageDetection> Found;
  {
    unslant::pdf::TPageDetections Detections(Document, Options);
    for (int I = 0; I < Document.PageCount(); ++I)
      Found.push_back(Detections.Take(I));
  }
  for (int I = 0; I < Document.PageCount(); ++I) {
    const skew::TSkewResult& Skew = Found[static_cast<std::size_t>(I)].Skew;
    if (Skew.Verdict == skew::TSkewVerdict::Found && std::abs(Skew.Angle) >= SkipAngle)
      Document.Turn(I, Skew.Angle, Background);
  }
  const int Descriptor = ::open(Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(Descriptor, 0);
  Document.Write(Descriptor);
  ::close(Descriptor);
  return Found;
}

// Page Index of the file as poppler shows it, at Dpi, in grey.
inline skew::TGreyImage Rendered(const std::filesystem::path& Path, int Index, double Dpi = 150)
{
  const std::unique_ptr<poppler::document> Document(poppler::document::load_from_file(Path.string()));
  EXPECT_TRUE(Document);
  const std::unique_ptr<poppler::page> Page(Document->create_page(Index));
  poppler::page_renderer Renderer;
  Renderer.set_image_format(poppler::image::format_gray8);
  Renderer.set_render_hints(poppler::page_renderer::antialiasing);
  const poppler::image Image = Renderer.render_page(Page.get(), Dpi, Dpi);
  skew::TGreyImage Grey;
  Grey.Width = Image.width();
  Grey.Height = Image.height();
  for (int Y = 0; Y < Grey.Height; ++Y) {
    const char* Row = Image.const_data() + static_cast<std::ptrdiff_t>(Y) * Image.bytes_per_row();
    Grey.Pixels.insert(Grey.Pixels.end(), Row, Row + Grey.Width);
  }
  return Grey;
}

// The skew the detector finds on page Index as poppler shows it.
inline skew::TSkewResult RenderedSkew(const std::filesystem::path& Path, int Index)
{
  const skew::TGreyImage Page = Rendered(Path, Index);
  const int Reduction = unslant::DetectionReduction(Page.Width, Page.Height);
  const skew::TSkewSettings Settings = unslant::DetectionSettings(unslant::TToolArguments{}, Page.Width, Page.Height);
  const skew::TPixelView View{Page.Pixels.data(), Page.Width, Page.Height, Page.Width, 1};
  return skew::DetectSkew(skew::ReducedGrey(View, Reduction).View(), Settings);
}

// The angle found, or "none" as a failure message would say it.
inline std::string Said(const skew::TSkewResult& Skew)
{
  return Skew.Verdict == skew::TSkewVerdict::Found ? std::to_string(Skew.Angle) : "none";
}

// A test of PDF files in a folder of its own.
class TPdfFileFixture : public testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(VIPS_INIT("pdf_tests"), 0); }

  [[nodiscard]] std::filesystem::path File(const std::string& Name) const { return FTemp.Path() / Name; }

  // Page Index of Path as poppler shows it still has its lines, and they are level.
  static void ExpectStraight(const std::filesystem::path& Path, int Index)
  {
    const skew::TSkewResult Left = RenderedSkew(Path, Index);
    EXPECT_TRUE(Left.Verdict == skew::TSkewVerdict::Found && std::abs(Left.Angle) <= Tolerance)
      << "page " << Index + 1 << ": " << Said(Left);
  }

  TTempDir FTemp;
};

} // namespace fixtures::pdf
