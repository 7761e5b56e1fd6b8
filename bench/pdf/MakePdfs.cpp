// SPDX-License-Identifier: MIT
// The PDF benchmark's files: KIND-PAGES.pdf of PAGES pages of one kind each, and beside it
// KIND-PAGES.txt, each page's skew (the tool's sign), one a line.
//
//   make-pdf-bench-files FOLDER PAGES KIND...
//
// Kinds: jbig2, g4 (CCITT Group 4), jpeg (colour), flate (grey), all scans of an A4 page of
// text at 300 dpi; strips, the colour scan as four JPEG strips, as some scanners store a page;
// vector, born-digital text lines of 11 points turned by the page's skew, and fineprint, the
// same in 6 points. The last three are rendered for the detector. Scans take their page from a few skewed pages, each coded once.

#include "PdfFixtures.h"

#include <fstream>
#include <iostream>
#include <numbers>

namespace {

using namespace fixtures::pdf;

constexpr int Dpi = 300;
constexpr int Width = 2480; // A4 at 300 dpi
constexpr int Height = 3508;
constexpr int Margin = 240;
constexpr double PointsWide = Width * 72.0 / Dpi;
constexpr double PointsHigh = Height * 72.0 / Dpi;

// The scans' skews, and the vector pages': a spread over the usual range, both signs.
const std::vector<double> ScanAngles{-3.1, -1.4, -0.4, 0.7, 1.9, 3.6};
const std::vector<double> VectorAngles{-4.6, -3.3, -2.2, -1.6, -0.9, -0.3, 0.2, 0.8, 1.3, 2.1, 3.4, 4.8};

[[nodiscard]] vips::VImage TextPage(double AngleDeg)
{
  const vips::VImage Text = vips::VImage::text(fixtures::Paragraph(40).c_str(), vips::VImage::option()
                                                                                    ->set("font", "DejaVu Serif 11")
                                                                                    ->set("width", Width - 2 * Margin)
                                                                                    ->set("dpi", Dpi)
                                                                                    ->set("justify", true));
  const vips::VImage Page = fixtures::WhitePage(Width, Height).insert((255 - Text).cast(VIPS_FORMAT_UCHAR), Margin, Margin);
  return fixtures::Skewed(Page, AngleDeg);
}

struct TScanKind {
  std::string Keys;
  std::string (*Data)(const vips::VImage& Page);
};

[[nodiscard]] const TScanKind* ScanKind(const std::string& Kind)
{
  static const std::string W = std::to_string(Width);
  static const std::map<std::string, TScanKind> Kinds{
    {"jbig2", {"/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode",
               [](const vips::VImage& P) { return Jbig2(GreyOf(P)); }}},
    {"g4", {"/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns " + W + " >>",
            [](const vips::VImage& P) { return Group4(GreyOf(P)); }}},
    {"jpeg", {"/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
              [](const vips::VImage& P) { return Jpeg(Coloured(P)); }}},
    {"flate", {"/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
               [](const vips::VImage& P) { return Deflated(GreyOf(P).Pixels); }}},
  };
  const auto Found = Kinds.find(Kind);
  return Found == Kinds.end() ? nullptr : &Found->second;
}

// Lines of Helvetica of Size points turned counter-clockwise by AngleDeg about the page's
// centre.
[[nodiscard]] std::string VectorText(double AngleDeg, int Size)
{
  const int Lines = 700 / (Size + 3);
  const int Letters = 1000 / Size;
  const double R = AngleDeg * std::numbers::pi / 180;
  const double C = std::cos(R);
  const double S = std::sin(R);
  const double Cx = PointsWide / 2;
  const double Cy = PointsHigh / 2;
  std::string Content = "q " + std::to_string(C) + " " + std::to_string(S) + " " + std::to_string(-S) + " "
                        + std::to_string(C) + " " + std::to_string(Cx - Cx * C + Cy * S) + " "
                        + std::to_string(Cy - Cx * S - Cy * C) + " cm BT /F1 " + std::to_string(Size) + " Tf "
                        + std::to_string(Size + 3) + " TL 60 780 Td\n";
  const std::string Words = fixtures::Paragraph(200);
  for (int Line = 0; Line < Lines; ++Line) {
    Content += '(';
    Content.append(Words, static_cast<std::size_t>(Line * Letters) % (Words.size() - 2 * Letters),
                   static_cast<std::size_t>(Letters));
    Content += ") '\n";
  }
  return Content + "ET Q";
}

// The strips a scanner stores a page in, top first.
constexpr int Strips = 4;

// Each strip as a JPEG, and the content that draws them one under the other.
void AddStrips(TPdfMaker& Maker, const std::vector<std::string>& Coded)
{
  std::string Content;
  std::map<std::string, std::string> Names;
  const int Rows = Height / Strips;
  for (int I = 0; I < Strips; ++I) {
    const std::string Name = "/Im" + std::to_string(I);
    Names[Name] = Maker.Image("/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode", Width, Rows,
                              Coded[static_cast<std::size_t>(I)]);
    Content += "q " + std::to_string(PointsWide) + " 0 0 " + std::to_string(PointsHigh / Strips) + " 0 "
               + std::to_string(PointsHigh - (I + 1) * PointsHigh / Strips) + " cm " + Name + " Do Q\n";
  }
  Maker.AddPage(Content, Names, PointsWide, PointsHigh);
}

[[nodiscard]] std::vector<std::string> StripsOf(const vips::VImage& Page)
{
  std::vector<std::string> Coded;
  const int Rows = Height / Strips;
  for (int I = 0; I < Strips; ++I)
    Coded.push_back(Jpeg(Coloured(Page.crop(0, I * Rows, Width, Rows))));
  return Coded;
}

int Make(const std::filesystem::path& Folder, int Pages, const std::string& Kind)
{
  const std::string Name = Kind + "-" + std::to_string(Pages);
  std::ofstream Truth(Folder / (Name + ".txt"));
  TPdfMaker Maker;
  if (Kind == "strips") {
    std::vector<std::vector<std::string>> Coded;
    for (int I = 0; I < Pages; ++I) {
      const std::size_t Variant = static_cast<std::size_t>(I) % ScanAngles.size();
      if (Coded.size() <= Variant)
        Coded.push_back(StripsOf(TextPage(ScanAngles[Variant])));
      AddStrips(Maker, Coded[Variant]);
      Truth << ScanAngles[Variant] << '\n';
    }
  } else if (Kind == "vector" || Kind == "fineprint") {
    const int Size = Kind == "vector" ? 11 : 6;
    for (int I = 0; I < Pages; ++I) {
      const double Angle = VectorAngles[static_cast<std::size_t>(I) % VectorAngles.size()];
      Maker.AddPage(VectorText(Angle, Size), {}, PointsWide, PointsHigh);
      Truth << Angle << '\n';
    }
  } else {
    const TScanKind* Scan = ScanKind(Kind);
    if (Scan == nullptr) {
      std::cerr << "make-pdf-bench-files: unknown kind " << Kind << '\n';
      return 2;
    }
    std::vector<std::string> Coded;
    for (int I = 0; I < Pages; ++I) {
      const std::size_t Variant = static_cast<std::size_t>(I) % ScanAngles.size();
      if (Coded.size() <= Variant)
        Coded.push_back(Scan->Data(TextPage(ScanAngles[Variant])));
      Maker.AddPage(WholePage(PointsWide, PointsHigh), {{"/Im0", Maker.Image(Scan->Keys, Width, Height, Coded[Variant])}},
                    PointsWide, PointsHigh);
      Truth << ScanAngles[Variant] << '\n';
    }
  }
  Maker.Write(Folder / (Name + ".pdf"));
  return 0;
}

} // namespace

int main(int Count, char** Arguments)
{
  if (Count < 4) {
    std::cerr << "usage: make-pdf-bench-files FOLDER PAGES KIND...\n";
    return 2;
  }
  if (VIPS_INIT(Arguments[0]) != 0)
    return 1;
  const std::filesystem::path Folder = Arguments[1];
  std::filesystem::create_directories(Folder);
  const int Pages = std::stoi(Arguments[2]);
  for (int I = 3; I < Count; ++I)
    if (const int Status = Make(Folder, Pages, Arguments[I]); Status != 0)
      return Status;
  return 0;
}
