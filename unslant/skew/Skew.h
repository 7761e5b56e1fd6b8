// SPDX-License-Identifier: MIT
#pragma once

// Skew detection on a plain 8-bit grey pixel buffer. No image library types here, so the
// detector is tested and benchmarked on its own.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace skew {

class TInkMap; // SkewInk.h

// A view of 8-bit grey pixels, row after row; Stride is the distance between rows in bytes.
struct TGreyView {
  const std::uint8_t* Pixels = nullptr;
  int Width = 0;
  int Height = 0;
  std::ptrdiff_t Stride = 0;
};

// The rows of a grey buffer: held whole, or made one by one as they are asked for, so that
// a page kept in less memory (1 bit a pixel) need not have its grey copy held whole while
// the detector reads it. Rows may be asked for by several threads at once.
class TGreyRows {
public:
  // Out receives Count pixels of row Y from column First.
  using TMakeRow = std::function<void(int Y, int First, int Count, std::uint8_t* Out)>;

  TGreyRows(const TGreyView& Held); // NOLINT(google-explicit-constructor): a view is its rows
  TGreyRows(int Width, int Height, TMakeRow MakeRow);

  [[nodiscard]] int Width() const { return FWidth; }
  [[nodiscard]] int Height() const { return FHeight; }
  // Row Y: in the buffer held, or made into Room (Width bytes).
  [[nodiscard]] const std::uint8_t* Row(int Y, std::uint8_t* Room) const;
  // Pixel (X, Y), made alone where the buffer is not held.
  [[nodiscard]] std::uint8_t Pixel(int X, int Y) const;
  // The buffer, when it is held whole.
  [[nodiscard]] std::optional<TGreyView> Held() const;

private:
  TGreyView FHeld;
  int FWidth;
  int FHeight;
  TMakeRow FMakeRow;
};

// A view of 8-bit pixels of 1 to 4 interleaved bands: grey, grey + alpha, RGB, RGB + alpha.
struct TPixelView {
  const std::uint8_t* Pixels = nullptr;
  int Width = 0;
  int Height = 0;
  std::ptrdiff_t Stride = 0;
  int Bands = 1;
};

// An owned grey buffer.
struct TGreyImage {
  std::vector<std::uint8_t> Pixels;
  int Width = 0;
  int Height = 0;

  [[nodiscard]] TGreyView View() const { return {Pixels.data(), Width, Height, Width}; }
};

// Grey copy of Image reduced Factor times in both directions, each pixel the mean of its
// block (so edges keep their grey, which places them to a fraction of a pixel). Colour
// becomes its luma; transparent pixels count as white paper.
[[nodiscard]] TGreyImage ReducedGrey(const TPixelView& Image, int Factor, unsigned Threads = 0);

// The reduced copy ReducedGrey makes of a page of Width x Height, its pixels still 0.
[[nodiscard]] TGreyImage ReducedFrame(int Width, int Height, int Factor);

// Reduced copy rows First .. First + Rows.Height / Factor - 1 made from Rows, the page's rows
// from row First * Factor on, as ReducedGrey makes them: for a copy made as a page's rows
// arrive. On the calling thread.
void ReduceRowsInto(const TPixelView& Rows, int Factor, int First, TGreyImage& Reduced);

// Image turned a quarter counter-clockwise on screen: vertical lines become horizontal ones
// with the same skew (see DetectSkew for the sign).
[[nodiscard]] TGreyImage QuarterTurned(const TGreyView& Image);

struct TSkewSettings {
  double MaxAngle = 10.0; // degrees searched in both directions
  int Threshold = -1;     // ink is grey <= Threshold; -1 = automatic (Otsu)
  unsigned Threads = 0;   // 0 = as many as the machine has
};

enum class TSkewVerdict : std::uint8_t {
  Found,        // Angle is the page's skew
  Blank,        // nothing that looks like ink
  NotConfident, // ink, but no direction stands out within the range
};

// What the angle was measured on.
enum class TSkewMethod : std::uint8_t {
  TextLines, // ink/paper edges along lines of text
  Edges,     // the straight edges of the content: picture borders, rules, frames
};

// Which way the text lines run on the page as it lies (a page scanned sideways has vertical
// lines; it is only straightened, never turned upright).
enum class TLineDirection : std::uint8_t { Horizontal, Vertical };

struct TSkewResult {
  double Angle = 0.0; // degrees, 0 unless Verdict is Found
  TSkewVerdict Verdict = TSkewVerdict::Blank;
  double Confidence = 0.0; // how far the best direction stands above the typical one
  int Threshold = 0;       // the ink threshold used
  TSkewMethod Method = TSkewMethod::TextLines;
  TLineDirection Lines = TLineDirection::Horizontal;
};

// A point on an edge between ink and paper, in pixels from the buffer's centre.
struct TEdgePoint {
  float X;
  float Y;
};

// Ink/paper edges that run along text lines: the lower and the upper edges of ink.
struct TEdgePoints {
  std::vector<TEdgePoint> Bottom;
  std::vector<TEdgePoint> Top;
};

// Otsu's threshold of the buffer: ink is grey <= the result. Also reports, through
// Separation, how far apart the means of the two classes are (0 for a flat page).
[[nodiscard]] int OtsuThreshold(const TGreyRows& Image, double* Separation = nullptr,
                                unsigned Threads = 0);

// Otsu's threshold of a page inside a light surround (the white corners of an earlier turn,
// a scanner's lid around toned paper), where Threshold (Otsu's of all the pixels, or of the
// page within a dark border) takes the page's paper for ink: of the pixels other than the
// lighter ones that touch the buffer's edge, and other than a dark border inside those. None
// where the lighter pixels are no surround.
[[nodiscard]] std::optional<int> SurroundedPageThreshold(const TGreyRows& Image, int Threshold,
                                                         double* Separation = nullptr,
                                                         unsigned Threads = 0);

// The corners that a turn filled around a page, whose cut edge against them (the edge of the
// earlier scan) makes a line of its own: the pixels of the buffer's corners' grey, lighter
// than the ink at Threshold, that touch the buffer's edge and are a light surround (see
// SurroundedPageThreshold) lying only at the ends of rows; else an empty map.
[[nodiscard]] TInkMap FilledSurround(const TGreyRows& Image, int Threshold, unsigned Threads = 0);

// Otsu's threshold of the page within a dark border: of the pixels other than the ink (at
// Otsu's threshold of all of them) that touches the buffer's edge. A scanner's dark
// background would otherwise take the place of the ink, and faint print would pass for paper.
[[nodiscard]] int PageOtsuThreshold(const TGreyRows& Image, double* Separation = nullptr,
                                    unsigned Threads = 0);

// The standard deviation of the pixel-to-pixel noise of the buffer (paper grain, sensor and
// JPEG noise), in grey levels, estimated robustly from the differences of neighbours so that
// the edges of ink hardly count.
[[nodiscard]] double NoiseLevel(const TGreyRows& Image, unsigned Threads = 0);

// Edge points of the buffer binarised at Threshold along lines of the direction Lines,
// without ink that touches the buffer's edge (scanner borders, dark background). An edge
// pixel counts only when its neighbour along the edge is an edge pixel of the same kind, so
// isolated specks of noise drop out. The points of vertical lines are placed as in the
// buffer turned by QuarterTurned, where they run along rows with the same skew. Ink next to
// Surround (see FilledSurround), where given, is left out as well, as if Surround were the
// buffer's edge: the dark edge of an earlier scan cut off by its turn is no line of the page.
[[nodiscard]] TEdgePoints FindEdgePoints(const TGreyRows& Image, int Threshold,
                                         TLineDirection Lines, unsigned Threads = 0,
                                         const TInkMap* Surround = nullptr);

// Edge points of the buffer's grey steps of at least MinStep grey levels that run within 45
// degrees of horizontal, each placed to a fraction of a pixel where the step is steepest:
// the straight edges of pictures, rules and frames, which need no ink threshold.
// Steps next to ink (grey <= Threshold) that touches the buffer's edge are left out, as
// FindEdgePoints leaves out that ink.
[[nodiscard]] TEdgePoints FindStepPoints(const TGreyView& Image, int MinStep, int Threshold,
                                         unsigned Threads = 0);

// Alignment score of the points when projected across lines turned by AngleDeg (see
// DetectSkew for the sign): the sum of squares of a projection profile whose bins are
// BinHeight pixels tall, each point split linearly between its two nearest bins so the
// score changes smoothly with the angle.
[[nodiscard]] double ProjectionScore(const TEdgePoints& Points, double AngleDeg, double BinHeight);

// The page's skew in degrees. Sign: positive when the content is turned counter-clockwise
// on screen (with rows running downwards, a text line then rises to the right, so its
// points satisfy y + x * tan(angle) = constant); straightening turns it back clockwise.
// Deterministic: the result does not depend on Settings.Threads.
[[nodiscard]] TSkewResult DetectSkew(const TGreyRows& Image, const TSkewSettings& Settings);

} // namespace skew
