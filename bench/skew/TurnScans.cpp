// SPDX-License-Identifier: MIT
// Makes the real-scan benchmark's cases: each scan listed in pages.csv turned by each angle
// of a fixed table, once with white corners (a scanner's lid) and once with corners of the
// page's own paper tone, the canvas grown so that none of the page is cut off. Nobody knows
// a real scan's own skew, so the cases are scored by equivariance: the angle found on a page
// turned by t, less the one found on the page as it is, should be t. Writes the images and
// manifest.txt ("file t page/corners/kind" per line, the format skew-detect-bench reads).
//
//   make-realscan-cases SCANS_FOLDER OUTPUT_FOLDER

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <vips/vips8>

namespace {

using vips::VImage;

// The angles of the real scans' own benchmark notes, and 0 for the page as it is.
constexpr std::array Turns{0.0, -7.3, -2.9, -0.6, 0.35, 1.7, 4.4, 9.1};

struct TScan {
  std::string File;
  std::string Kind;
  bool OneBit; // scanned at one bit a pixel: its turned copies are thresholded back to one bit
};

// The scans of pages.csv: its first columns are file, kind and pixel mode.
[[nodiscard]] std::vector<TScan> ReadScans(const std::string& Folder)
{
  std::ifstream Table(Folder + "/pages.csv");
  std::string Line;
  std::getline(Table, Line); // the header
  std::vector<TScan> Scans;
  while (std::getline(Table, Line)) {
    std::stringstream Fields(Line);
    std::string File, Kind, Mode;
    std::getline(Fields, File, ',');
    std::getline(Fields, Kind, ',');
    std::getline(Fields, Mode, ',');
    if (!File.empty())
      Scans.push_back({File, Kind, Mode.starts_with("1-bit")});
  }
  return Scans;
}

// The page as 8-bit grey or sRGB without alpha, its first page for a multi-page file.
[[nodiscard]] VImage Loaded(const std::string& Path)
{
  VImage Page = VImage::new_from_file(Path.c_str(), VImage::option()->set("access", "sequential"))
                  .copy_memory();
  if (Page.has_alpha())
    Page = Page.flatten(VImage::option()->set("background", std::vector<double>{255.0}));
  const bool Colour = Page.bands() >= 3;
  Page = Page.colourspace(Colour ? VIPS_INTERPRETATION_sRGB : VIPS_INTERPRETATION_B_W);
  return Page.extract_band(0, VImage::option()->set("n", Colour ? 3 : 1))
    .cast(VIPS_FORMAT_UCHAR)
    .copy_memory();
}

// Otsu's threshold of a grey histogram.
[[nodiscard]] int Otsu(const std::array<double, 256>& Counts)
{
  double Total = 0.0, Weighted = 0.0;
  for (int Level = 0; Level < 256; ++Level) {
    Total += Counts[Level];
    Weighted += Level * Counts[Level];
  }
  double Dark = 0.0, DarkWeighted = 0.0, Best = -1.0;
  int Threshold = 127;
  for (int Level = 0; Level < 255; ++Level) {
    Dark += Counts[Level];
    DarkWeighted += Level * Counts[Level];
    const double Light = Total - Dark;
    if (Dark == 0.0 || Light == 0.0)
      continue;
    const double Gap = (Weighted - DarkWeighted) / Light - DarkWeighted / Dark;
    if (Dark * Light * Gap * Gap > Best) {
      Best = Dark * Light * Gap * Gap;
      Threshold = Level;
    }
  }
  return Threshold;
}

// The page's paper tone: per band, the median of the pixels lighter than Otsu's threshold of
// their grey (ink, pictures and a dark background around the page are darker).
[[nodiscard]] std::vector<double> PaperTone(const VImage& Page)
{
  const VImage Grey = Page.bands() == 1 ? Page : Page.colourspace(VIPS_INTERPRETATION_B_W);
  std::size_t Size = 0;
  auto* Pixels = static_cast<std::uint8_t*>(Page.write_to_memory(&Size));
  auto* Greys = static_cast<std::uint8_t*>(Grey.write_to_memory(&Size));
  std::array<double, 256> Counts{};
  for (std::size_t I = 0; I < Size; ++I)
    ++Counts[Greys[I]];
  const int Threshold = Otsu(Counts);
  std::vector<double> Tone;
  for (int Band = 0; Band < Page.bands(); ++Band) {
    std::array<double, 256> Levels{};
    double Total = 0.0;
    for (std::size_t I = 0; I < Size; ++I)
      if (Greys[I] > Threshold) {
        ++Levels[Pixels[I * Page.bands() + Band]];
        ++Total;
      }
    double Below = 0.0;
    int Median = 255;
    for (int Level = 0; Level < 256; ++Level) {
      Below += Levels[Level];
      if (Below >= Total / 2.0) {
        Median = Level;
        break;
      }
    }
    Tone.push_back(Median);
  }
  g_free(Pixels);
  g_free(Greys);
  return Tone;
}

// The page turned counter-clockwise on screen by AngleDeg about its centre (positive = the
// detector's positive skew), on a canvas just large enough for all of it, the corners in
// Background.
[[nodiscard]] VImage Turned(const VImage& Page, double AngleDeg, const std::vector<double>& Background)
{
  const double Radians = -AngleDeg * std::numbers::pi / 180.0;
  const double C = std::cos(Radians);
  const double S = std::sin(Radians);
  const int Width = static_cast<int>(std::ceil(Page.width() * std::abs(C) + Page.height() * std::abs(S)));
  const int Height =
    static_cast<int>(std::ceil(Page.width() * std::abs(S) + Page.height() * std::abs(C)));
  return Page
    .affine({C, -S, S, C}, VImage::option()
                             ->set("interpolate", vips::VInterpolate::new_from_name("bicubic"))
                             ->set("oarea", std::vector<int>{0, 0, Width, Height})
                             ->set("idx", -Page.width() / 2.0)
                             ->set("idy", -Page.height() / 2.0)
                             ->set("odx", Width / 2.0)
                             ->set("ody", Height / 2.0)
                             ->set("background", Background))
    .cast(VIPS_FORMAT_UCHAR);
}

// The angle in a file name: "p1.7", "m7.3".
[[nodiscard]] std::string AngleName(double Angle)
{
  char Name[16];
  std::snprintf(Name, sizeof Name, "%c%g", Angle < 0.0 ? 'm' : 'p', std::abs(Angle));
  return Name;
}

// Writes the page, a 1-bit scan thresholded back to one bit as a G4 TIFF (as its scanner
// would have made it), any other losslessly as PNG; returns the file's name.
[[nodiscard]] std::string Save(const VImage& Page, bool OneBit, const std::string& Folder,
                               const std::string& Stem)
{
  if (OneBit) {
    const std::string Name = Stem + ".tif";
    (Page > 127)
      .tiffsave((Folder + "/" + Name).c_str(),
                VImage::option()
                  ->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_CCITTFAX4)
                  ->set("bitdepth", 1));
    return Name;
  }
  const std::string Name = Stem + ".png";
  Page.pngsave((Folder + "/" + Name).c_str(), VImage::option()->set("compression", 1));
  return Name;
}

} // namespace

int main(int argc, char** argv)
{
  if (VIPS_INIT(argv[0]) || argc != 3) {
    std::cerr << "usage: make-realscan-cases SCANS_FOLDER OUTPUT_FOLDER\n";
    return 2;
  }
  const std::string Scans = argv[1];
  const std::string Folder = argv[2];
  std::ofstream Manifest(Folder + "/manifest.txt");
  try {
    for (const TScan& Scan : ReadScans(Scans)) {
      const VImage Page = Loaded(Scans + "/" + Scan.File);
      const std::string Stem = Scan.File.substr(0, Scan.File.rfind('.'));
      const std::vector<double> White(Page.bands(), 255.0);
      const std::vector<double> Paper = PaperTone(Page);
      for (const auto& [Corners, Background] : {std::pair{"white", White}, std::pair{"paper", Paper}})
        for (const double Angle : Turns) {
          const std::string Name = Save(Turned(Page, Angle, Background), Scan.OneBit, Folder,
                                        Stem + "_" + Corners + "_" + AngleName(Angle));
          Manifest << Name << ' ' << Angle << ' ' << Stem << '/' << Corners << '/' << Scan.Kind
                   << '\n';
        }
    }
  } catch (const vips::VError& Error) {
    std::cerr << "make-realscan-cases: " << Error.what() << '\n';
    return 1;
  }
  return 0;
}
