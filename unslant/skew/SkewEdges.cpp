// SPDX-License-Identifier: MIT
#include "Skew.h"
#include "SkewInk.h"
#include "SkewThreads.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace skew {

namespace {

using THistogram = std::array<std::uint64_t, 256>;

// The median absolute difference of two neighbours with Gaussian noise of deviation s is
// 0.6745 * sqrt(2) * s.
constexpr double MedianDifferencePerDeviation = 0.9539;
// Noise is measured on every fourth row: plenty of pixels, a quarter of the time.
constexpr int NoiseRowStep = 4;
// Ink that touches the buffer's edge is left out this many rows above and below a step.
constexpr int BorderReach = 2;
// Ink that touches the buffer's edge is a border (see IsBorder) when it runs along a quarter
// of a side at once: a rule crossing the edge 3 pixels thick does so only within 0.4 degrees
// of it. Or when it is solid, its pixels at least twice those of its outline: the toned edge
// of an old page 2.45, a form's frame with its rules and a few black marks 1.74. Or when it
// is not the most of the ink.
constexpr double MinBorderRunShare = 0.25;
constexpr double MinBorderSolidity = 2.0;
constexpr double MinContentShare = 0.5;
// A light surround (white corners of an earlier turn, a scanner's lid around a page of toned
// paper) holds at least this share of the pixels lighter than the threshold, all of them
// connected to the buffer's edge, while the darker ones are the most of the buffer: then the
// page itself, its paper with its ink, is what Otsu's threshold took for ink. A white page's
// paper is as much connected to the edge, but its ink is never the most of it.
constexpr double MinSurroundShare = 0.75;
constexpr double MinPageShare = 0.5;
// Ink within this many pixels of such a surround lies on the cut edge of the page: an
// interpolated turn spreads the step from the surround over two pixels.
constexpr int SurroundReach = 3;
// Corners that a turn filled never reach between parts of the page: on a row, almost all of
// them lie in the runs at its two ends, outside the turned page, where the white paper
// around pictures and text reaches between them on many rows.
constexpr double MaxFillWithin = 0.02;

void Append(TEdgePoints& To, const TEdgePoints& From)
{
  To.Bottom.insert(To.Bottom.end(), From.Bottom.begin(), From.Bottom.end());
  To.Top.insert(To.Top.end(), From.Top.begin(), From.Top.end());
}

// Per-part point lists joined in order: the same points in the same order however many
// threads ran. Each part is freed once it is copied, so the points are held about once.
[[nodiscard]] TEdgePoints Joined(std::vector<TEdgePoints>&& Parts)
{
  TEdgePoints Points;
  std::size_t Bottom = 0;
  std::size_t Top = 0;
  for (const TEdgePoints& Part : Parts) {
    Bottom += Part.Bottom.size();
    Top += Part.Top.size();
  }
  Points.Bottom.reserve(Bottom);
  Points.Top.reserve(Top);
  for (TEdgePoints& Part : Parts) {
    Append(Points, Part);
    Part = {};
  }
  return Points;
}

// Histograms kept side by side while a part of the buffer is counted: pixel X counts in the
// (X % CountWays)-th, so that a run of one level (paper) need not wait on each addition.
constexpr int CountWays = 4;
using TCountWays = std::array<std::array<std::uint32_t, 256>, CountWays>;

// Adds Weight(X) to the count of level Level(X) for X in [0, Count).
template <typename TLevel, typename TWeight>
void CountRow(int Count, const TLevel& Level, const TWeight& Weight, TCountWays& Ways)
{
  int X = 0;
  for (; X + CountWays <= Count; X += CountWays)
    for (int Way = 0; Way < CountWays; ++Way)
      Ways[Way][Level(X + Way)] += Weight(X + Way);
  for (; X < Count; ++X)
    Ways[0][Level(X)] += Weight(X);
}

// The histogram that CountRows(Y, Ways, Room) counts for each of Rows rows (of RowWork
// pixels, and RowWork bytes of Room to make a row in), in parts on threads; the counts are
// whole numbers, so their sum is the same on any threads.
template <typename TCountRow>
[[nodiscard]] THistogram RowsHistogram(std::size_t Rows, std::size_t RowWork, unsigned Threads,
                                       const TCountRow& CountRows)
{
  std::vector<THistogram> Parts(PartsFor(Rows));
  ForEachRowPart(0, Rows, RowWork, Threads,
                 [&](std::size_t Part, std::size_t Begin, std::size_t End) {
                   TCountWays Ways{};
                   std::vector<std::uint8_t> Room(RowWork);
                   for (std::size_t Y = Begin; Y < End; ++Y)
                     CountRows(Y, Ways, Room.data());
                   for (std::size_t Level = 0; Level < 256; ++Level)
                     for (const auto& Way : Ways)
                       Parts[Part][Level] += Way[Level];
                 });
  THistogram Counts{};
  for (const THistogram& Part : Parts)
    for (std::size_t Level = 0; Level < 256; ++Level)
      Counts[Level] += Part[Level];
  return Counts;
}

// The histogram of the buffer's pixels, each counted Weight(Y, X) times.
template <typename TWeight>
[[nodiscard]] THistogram GreyHistogram(const TGreyRows& Image, unsigned Threads,
                                       const TWeight& Weight)
{
  return RowsHistogram(
    static_cast<std::size_t>(Image.Height()), static_cast<std::size_t>(Image.Width()), Threads,
    [&](std::size_t Y, TCountWays& Ways, std::uint8_t* Room) {
      const std::uint8_t* Row = Image.Row(static_cast<int>(Y), Room);
      CountRow(
        Image.Width(), [Row](int X) { return Row[X]; }, [&, Y](int X) { return Weight(Y, X); },
        Ways);
    });
}

[[nodiscard]] THistogram GreyHistogram(const TGreyRows& Image, unsigned Threads)
{
  return GreyHistogram(Image, Threads, [](std::size_t, int) { return 1u; });
}

// The buffer binarised: its ink, or with Light the pixels lighter than Threshold.
[[nodiscard]] TInkMap Binarised(const TGreyRows& Image, int Threshold, unsigned Threads,
                                bool Light = false)
{
  TInkMap Ink(Image.Width(), Image.Height());
  const auto RowWork = static_cast<std::size_t>(Image.Width());
  ForEachRowPart(0, static_cast<std::size_t>(Image.Height()), RowWork, Threads,
                 [&](std::size_t, std::size_t Begin, std::size_t End) {
                   std::vector<std::uint8_t> Room(RowWork);
                   for (auto Y = static_cast<int>(Begin); Y < static_cast<int>(End); ++Y)
                     Ink.SetRow(Y, Image.Row(Y, Room.data()), Threshold, Light);
                 });
  return Ink;
}

// Whether ink at Index is on the edge of its shape: a neighbour is paper (the buffer's edge
// counts as ink, so that a band along it is as thick as it is inside).
[[nodiscard]] bool OnShapeEdge(const TInkMap& Ink, std::size_t Index)
{
  const std::size_t Pitch = Ink.Pitch();
  const auto X = static_cast<int>(Index % Pitch);
  const auto Y = static_cast<int>(Index / Pitch);
  return (X > 0 && !Ink.At(Index - 1)) || (X + 1 < Ink.Width() && !Ink.At(Index + 1))
         || (Y > 0 && !Ink.At(Index - Pitch)) || (Y + 1 < Ink.Height() && !Ink.At(Index + Pitch));
}

// The pixels of the ink connected to Seed, cleared from Ink.
[[nodiscard]] std::vector<std::size_t> TakeShape(TInkMap& Ink, std::size_t Seed)
{
  const std::size_t Pitch = Ink.Pitch();
  const std::size_t End = static_cast<std::size_t>(Ink.Height()) * Pitch;
  std::vector<std::size_t> Shape;
  auto Visit = [&](std::size_t Index) {
    if (!Ink.At(Index))
      return;
    Ink.Clear(Index);
    Shape.push_back(Index);
  };
  Visit(Seed);
  for (std::size_t Next = 0; Next < Shape.size(); ++Next) {
    const std::size_t Index = Shape[Next];
    const auto X = static_cast<int>(Index % Pitch);
    if (X > 0)
      Visit(Index - 1);
    if (X + 1 < Ink.Width())
      Visit(Index + 1);
    if (Index >= Pitch)
      Visit(Index - Pitch);
    if (Index + Pitch < End)
      Visit(Index + Pitch);
  }
  return Shape;
}

// The buffer's edge pixels, side by side along each side, and those of them that lie in runs
// of ink along the edge at least MinBorderRunShare of their side long.
struct TEdgePixels {
  std::vector<std::size_t> Pixels;
  TInkMap AlongEdge;
};

[[nodiscard]] TEdgePixels EdgePixels(const TInkMap& Ink)
{
  const int Width = Ink.Width();
  const int Height = Ink.Height();
  const std::size_t Pitch = Ink.Pitch();
  TEdgePixels Edge{{}, TInkMap(Width, Height)};
  auto AddSide = [&](std::size_t First, std::size_t Step, int Count) {
    const auto MinRun = static_cast<int>(std::ceil(MinBorderRunShare * Count));
    int Run = 0;
    for (int I = 0; I < Count; ++I) {
      const std::size_t Index = First + static_cast<std::size_t>(I) * Step;
      Edge.Pixels.push_back(Index);
      Run = Ink.At(Index) ? Run + 1 : 0;
      if (Run == MinRun)
        for (int J = I - Run + 1; J < I; ++J)
          Edge.AlongEdge.Set(First + static_cast<std::size_t>(J) * Step);
      if (Run >= MinRun)
        Edge.AlongEdge.Set(Index);
    }
  };
  AddSide(0, 1, Width);
  AddSide(static_cast<std::size_t>(Height - 1) * Pitch, 1, Width);
  AddSide(0, Pitch, Height);
  AddSide(static_cast<std::size_t>(Width - 1), Pitch, Height);
  return Edge;
}

// Whether a shape of ink connected to the buffer's edge is a border: it runs along the edge,
// or it is solid (the dark border of an earlier scan that was turned reaches the new edge
// only at its corners), or it is not the most of the buffer's ink (the pieces of such a
// border that the threshold breaks up). A form's frame with its rules, cut off by a tight
// scan, is none of these.
[[nodiscard]] bool IsBorder(const std::vector<std::size_t>& Shape, const TInkMap& Whole,
                            std::size_t WholeInk, const TInkMap& AlongEdge)
{
  if (std::any_of(Shape.begin(), Shape.end(), [&](std::size_t Index) { return AlongEdge.At(Index); }))
    return true;
  if (static_cast<double>(Shape.size()) < MinContentShare * static_cast<double>(WholeInk))
    return true;
  const auto Outline = static_cast<double>(std::count_if(
    Shape.begin(), Shape.end(), [&](std::size_t Index) { return OnShapeEdge(Whole, Index); }));
  return static_cast<double>(Shape.size()) >= MinBorderSolidity * std::max(Outline, 1.0);
}

// Clears ink connected to the buffer's edge that is a border: scanner borders, the dark
// background around a page scanned askew and corners filled by an earlier rotation have
// straight edges of their own that would compete with the text lines. The thin lines of a
// form that only reach the edge of a tight scan, and the frame they are joined to, are the
// page's own and stay.
void ClearBorderInk(TInkMap& Ink)
{
  const TInkMap Whole = Ink;
  const std::size_t WholeInk = Whole.Count();
  const TEdgePixels Edge = EdgePixels(Ink);
  std::vector<std::size_t> Kept;
  for (const std::size_t Seed : Edge.Pixels) {
    if (!Ink.At(Seed))
      continue;
    const std::vector<std::size_t> Shape = TakeShape(Ink, Seed);
    if (!IsBorder(Shape, Whole, WholeInk, Edge.AlongEdge))
      Kept.insert(Kept.end(), Shape.begin(), Shape.end());
  }
  for (const std::size_t Index : Kept)
    Ink.Set(Index);
}

// The ink at Threshold that touches the buffer's edge, or with Light the pixels lighter
// than Threshold that do.
[[nodiscard]] TInkMap BorderInk(const TGreyRows& Image, int Threshold, unsigned Threads = 0,
                                bool Light = false)
{
  TInkMap Inside = Binarised(Image, Threshold, Threads, Light);
  TInkMap Border = Inside;
  ClearBorderInk(Inside);
  Border.Remove(Inside);
  return Border;
}

[[nodiscard]] int OtsuOf(const THistogram& Counts, double* Separation)
{
  double Total = 0.0;
  double WeightedTotal = 0.0;
  for (int Level = 0; Level < 256; ++Level) {
    Total += static_cast<double>(Counts[Level]);
    WeightedTotal += static_cast<double>(Level) * static_cast<double>(Counts[Level]);
  }
  double InkCount = 0.0;
  double InkWeighted = 0.0;
  double BestVariance = -1.0;
  int BestLevel = 0;
  double BestSeparation = 0.0;
  for (int Level = 0; Level < 255; ++Level) {
    InkCount += static_cast<double>(Counts[Level]);
    InkWeighted += static_cast<double>(Level) * static_cast<double>(Counts[Level]);
    const double PaperCount = Total - InkCount;
    if (InkCount == 0.0 || PaperCount == 0.0)
      continue;
    const double InkMean = InkWeighted / InkCount;
    const double PaperMean = (WeightedTotal - InkWeighted) / PaperCount;
    const double Variance = InkCount * PaperCount * (PaperMean - InkMean) * (PaperMean - InkMean);
    if (Variance > BestVariance) {
      BestVariance = Variance;
      BestLevel = Level;
      BestSeparation = PaperMean - InkMean;
    }
  }
  if (Separation)
    *Separation = BestSeparation;
  return BestLevel;
}

// Whether any pixel on the buffer's edge is ink at Threshold.
[[nodiscard]] bool InkOnTheEdge(const TGreyRows& Image, int Threshold)
{
  const int Width = Image.Width();
  const int Height = Image.Height();
  if (Width == 0 || Height == 0)
    return false;
  std::vector<std::uint8_t> Room(static_cast<std::size_t>(Width));
  auto Ink = [&](std::uint8_t Pixel) { return Pixel <= Threshold; };
  for (const int Y : {0, Height - 1}) {
    const std::uint8_t* Row = Image.Row(Y, Room.data());
    if (std::any_of(Row, Row + Width, Ink))
      return true;
  }
  for (int Y = 1; Y + 1 < Height; ++Y)
    if (Ink(Image.Pixel(0, Y)) || Ink(Image.Pixel(Width - 1, Y)))
      return true;
  return false;
}

// Where between the centres of rows y (Upper) and y + 1 (Lower) the grey crosses the
// threshold, as a fraction: the reduced page's grey edges place a text line to a fraction
// of a pixel, where the binarised rows alone would put it on a staircase of whole rows.
[[nodiscard]] float Crossing(std::uint8_t Upper, std::uint8_t Lower, int Threshold)
{
  const float Level = static_cast<float>(Threshold) + 0.5f;
  return (static_cast<float>(Upper) - Level)
         / (static_cast<float>(Upper) - static_cast<float>(Lower));
}

// Ink pixels (one byte each, 0 or 1) handled a machine word at a time: most of a page is
// paper, where no edge starts in the whole word.
constexpr int WordPixels = sizeof(std::uint64_t);
static_assert(std::endian::native == std::endian::little, "pixel X + K is byte K of a word");

[[nodiscard]] std::uint64_t WordAt(const std::uint8_t* Pixels)
{
  std::uint64_t Word;
  std::memcpy(&Word, Pixels, sizeof Word);
  return Word;
}

// Which pixels start an edge of each kind, one flag a byte, from the ink pixels at X and
// X + 1 of the rows above (Upper) and below (Lower).
struct TEdgeFlags {
  std::uint64_t Bottom;
  std::uint64_t Top;
};

// Calls Append(X + K, Bottom) for each byte K of Flags that is set, in order.
template <typename TAppend>
void AppendFlagged(std::uint64_t Flags, int X, bool Bottom, const TAppend& Append)
{
  for (; Flags; Flags &= Flags - 1)
    Append(X + std::countr_zero(Flags) / 8, Bottom);
}

// Calls Append(X, Bottom) for each X in [0, Width - 1) where Flags (a function of the ink
// pixels at X and X + 1 of ink rows Upper and Lower) flags an edge, in order of X per kind.
template <typename TFlags, typename TAppend>
void ForEachEdge(const std::uint8_t* Upper, const std::uint8_t* Lower, int Width,
                 const TFlags& Flags, const TAppend& Append)
{
  int X = 0;
  for (; X + WordPixels < Width; X += WordPixels) {
    const TEdgeFlags Edges =
      Flags(WordAt(Upper + X), WordAt(Upper + X + 1), WordAt(Lower + X), WordAt(Lower + X + 1));
    AppendFlagged(Edges.Bottom, X, true, Append);
    AppendFlagged(Edges.Top, X, false, Append);
  }
  for (; X + 1 < Width; ++X) {
    const TEdgeFlags Edges = Flags(Upper[X], Upper[X + 1], Lower[X], Lower[X + 1]);
    AppendFlagged(Edges.Bottom, X, true, Append);
    AppendFlagged(Edges.Top, X, false, Append);
  }
}

// The buffer's centre, which edge points are measured from.
struct TCentres {
  float X;
  float Y;
};

// The edge points of one direction found in one part of a buffer's rows: counted on a first
// pass, then written on a second straight into the lists of the whole buffer at the part's
// own place. So the points are held once, in the same order on any threads.
struct TPartPoints {
  std::size_t Bottom = 0; // how many, or while written the index of the next
  std::size_t Top = 0;
  TEdgePoints* Into = nullptr; // none while counting

  template <typename TMakePoint>
  void Add(bool IsBottom, const TMakePoint& MakePoint)
  {
    std::size_t& Next = IsBottom ? Bottom : Top;
    if (Into)
      (IsBottom ? Into->Bottom : Into->Top)[Next] = MakePoint();
    ++Next;
  }
};

// Turns the parts' counts into where each part's points start in Into, sized for them all.
void PlaceParts(std::vector<TPartPoints>& Parts, TEdgePoints& Into)
{
  std::size_t Bottom = 0;
  std::size_t Top = 0;
  for (TPartPoints& Part : Parts) {
    Part.Into = &Into;
    Bottom += std::exchange(Part.Bottom, Bottom);
    Top += std::exchange(Part.Top, Top);
  }
  Into.Bottom.resize(Bottom);
  Into.Top.resize(Top);
}

// Adds the points of the edges between ink rows Upper and Lower (grey rows UpperGrey and
// LowerGrey, at row Y): a point counts when the column to its right holds the same kind of
// edge too.
void AddRowEdges(const std::uint8_t* Upper, const std::uint8_t* Lower, int Width,
                 const std::uint8_t* UpperGrey, const std::uint8_t* LowerGrey, int Threshold, int Y,
                 const TCentres& Centres, TPartPoints& Points)
{
  const float RowY = static_cast<float>(Y) + 0.5f - Centres.Y; // centre of row Y
  ForEachEdge(
    Upper, Lower, Width,
    [](std::uint64_t Up, std::uint64_t UpRight, std::uint64_t Low, std::uint64_t LowRight) {
      return TEdgeFlags{Up & UpRight & ~Low & ~LowRight, Low & LowRight & ~Up & ~UpRight};
    },
    [&](int X, bool Bottom) {
      Points.Add(Bottom, [&] {
        return TEdgePoint{static_cast<float>(X) - Centres.X,
                          RowY + Crossing(UpperGrey[X], LowerGrey[X], Threshold)};
      });
    });
}

// Adds the points of the edges between columns x and x + 1 of ink row Upper (grey row
// Grey, at row Y; Lower is the ink row below) in the frame of the buffer turned a quarter
// counter-clockwise, where column x becomes row Width - 1 - x and row Y becomes column Y (see
// QuarterTurned): the ink on the right is above the edge there. A point counts when the row below
// holds the same kind of edge too.
void AddColumnEdges(const std::uint8_t* Upper, const std::uint8_t* Lower, int Width,
                    const std::uint8_t* Grey, int Threshold, int Y, const TCentres& Centres,
                    TPartPoints& Points)
{
  const float TurnedX = static_cast<float>(Y) - Centres.Y;
  ForEachEdge(
    Upper, Lower, Width,
    [](std::uint64_t Up, std::uint64_t UpRight, std::uint64_t Low, std::uint64_t LowRight) {
      return TEdgeFlags{UpRight & LowRight & ~Up & ~Low, Up & Low & ~UpRight & ~LowRight};
    },
    [&](int X, bool Bottom) {
      Points.Add(Bottom, [&] {
        const float TurnedRow = static_cast<float>(Width - 2 - X) + 0.5f - Centres.X;
        return TEdgePoint{TurnedX, TurnedRow + Crossing(Grey[X + 1], Grey[X], Threshold)};
      });
    });
}

// The vertical Sobel response at X of the row Row (which has rows above and below it):
// four times the grey step across the row, positive where it is lighter below.
[[nodiscard]] int VerticalStep(const std::uint8_t* Row, std::ptrdiff_t Stride, int X)
{
  const std::uint8_t* Above = Row - Stride;
  const std::uint8_t* Below = Row + Stride;
  return (Below[X - 1] + 2 * Below[X] + Below[X + 1])
         - (Above[X - 1] + 2 * Above[X] + Above[X + 1]);
}

[[nodiscard]] int HorizontalStep(const std::uint8_t* Row, std::ptrdiff_t Stride, int X)
{
  const std::uint8_t* Above = Row - Stride;
  const std::uint8_t* Below = Row + Stride;
  return (Above[X + 1] + 2 * Row[X + 1] + Below[X + 1])
         - (Above[X - 1] + 2 * Row[X - 1] + Below[X - 1]);
}

// Whether almost all of Surround lies in runs at the two ends of its rows.
[[nodiscard]] bool AtRowEnds(const TInkMap& Surround)
{
  std::size_t Within = 0;
  for (int Y = 0; Y < Surround.Height(); ++Y) {
    int First = 0;
    int Last = Surround.Width() - 1;
    while (First <= Last && Surround.At(First, Y))
      ++First;
    while (Last > First && Surround.At(Last, Y))
      --Last;
    for (int X = First; X < Last; ++X)
      Within += Surround.At(X, Y) ? 1 : 0;
  }
  return static_cast<double>(Within) <= MaxFillWithin * static_cast<double>(Surround.Count());
}

// Whether ink that touches the buffer's edge lies within BorderReach rows of (X, Y).
[[nodiscard]] bool NearBorderInk(const TInkMap& Border, int X, int Y)
{
  const int Last = Border.Height() - 1;
  for (int Row = std::max(0, Y - BorderReach); Row <= std::min(Last, Y + BorderReach); ++Row)
    if (Border.At(X, Row))
      return true;
  return false;
}

// Clears the ink within SurroundReach pixels of Surround with the shapes it belongs to: the
// dark edge of an earlier scan and what its cut met, as ClearBorderInk clears them at the
// buffer's own edge.
void ClearSurroundInk(TInkMap& Ink, const TInkMap& Surround)
{
  const int Width = Ink.Width();
  const int Height = Ink.Height();
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X) {
      const std::size_t Index = static_cast<std::size_t>(Y) * Surround.Pitch() + X;
      if (!Surround.At(Index) || !OnShapeEdge(Surround, Index))
        continue;
      for (int Row = std::max(0, Y - SurroundReach); Row <= std::min(Height - 1, Y + SurroundReach);
           ++Row)
        for (int Column = std::max(0, X - SurroundReach);
             Column <= std::min(Width - 1, X + SurroundReach); ++Column)
          if (Ink.At(Column, Row))
            static_cast<void>(TakeShape(Ink, static_cast<std::size_t>(Row) * Ink.Pitch() + Column));
    }
}

// The pixels lighter than Threshold that touch the buffer's edge where they are a light
// surround (see MinSurroundShare), else an empty map.
[[nodiscard]] TInkMap LightSurround(const TGreyRows& Image, int Threshold, unsigned Threads)
{
  TInkMap Surround = Binarised(Image, Threshold, Threads, true);
  const auto Pixels = static_cast<double>(Image.Width()) * Image.Height();
  const auto Lighter = static_cast<double>(Surround.Count());
  if (Pixels - Lighter < MinPageShare * Pixels)
    return {};
  TInkMap Inside = Surround;
  ClearBorderInk(Inside);
  Surround.Remove(Inside);
  if (static_cast<double>(Surround.Count()) < MinSurroundShare * Lighter)
    return {};
  return Surround;
}

} // namespace

int OtsuThreshold(const TGreyRows& Image, double* Separation, unsigned Threads)
{
  return OtsuOf(GreyHistogram(Image, Threads), Separation);
}

std::optional<int> SurroundedPageThreshold(const TGreyRows& Image, int Threshold,
                                           double* Separation, unsigned Threads)
{
  const TInkMap Surround = LightSurround(Image, Threshold, Threads);
  if (Surround.Empty())
    return std::nullopt;
  auto OutsideOf = [&](const TInkMap& Other) {
    return [&](std::size_t Y, int X) -> std::uint32_t {
      return Surround.At(X, static_cast<int>(Y)) || Other.At(X, static_cast<int>(Y)) ? 0 : 1;
    };
  };
  const TInkMap None(Image.Width(), Image.Height());
  const int Page = OtsuOf(GreyHistogram(Image, Threads, OutsideOf(None)), Separation);
  // A dark border within the surround (the background around a page photographed, then
  // turned) takes the place of the ink, as in PageOtsuThreshold.
  const TInkMap Border = BorderInk(Image, Page, Threads);
  if (Border.Count() == 0)
    return Page;
  return OtsuOf(GreyHistogram(Image, Threads, OutsideOf(Border)), Separation);
}

TInkMap FilledSurround(const TGreyRows& Image, int Threshold, unsigned Threads)
{
  const int Right = Image.Width() - 1;
  const int Bottom = Image.Height() - 1;
  if (Right < 1 || Bottom < 1)
    return {};
  const int Fill = Image.Pixel(0, 0);
  if (Fill <= Threshold + 1 || Image.Pixel(Right, 0) != Fill || Image.Pixel(0, Bottom) != Fill
      || Image.Pixel(Right, Bottom) != Fill)
    return {};
  TInkMap Surround = LightSurround(Image, Fill - 1, Threads);
  return AtRowEnds(Surround) ? Surround : TInkMap{};
}

int PageOtsuThreshold(const TGreyRows& Image, double* Separation, unsigned Threads)
{
  const int First = OtsuThreshold(Image, Separation, Threads);
  if (!InkOnTheEdge(Image, First))
    return First;
  const TInkMap Border = BorderInk(Image, First, Threads);
  return OtsuOf(GreyHistogram(Image, Threads,
                              [&](std::size_t Y, int X) -> std::uint32_t {
                                return Border.At(X, static_cast<int>(Y)) ? 0 : 1;
                              }),
                Separation);
}

TEdgePoints FindEdgePoints(const TGreyRows& Image, int Threshold, TLineDirection Lines,
                           unsigned Threads, const TInkMap* Surround)
{
  const int Width = Image.Width();
  if (Width < 2 || Image.Height() < 2)
    return {};
  // Only ink that touches the buffer's edge needs the whole buffer binarised before the
  // edges are sought; without any, each part binarises its own rows as it goes.
  TInkMap Ink;
  if (Surround || InkOnTheEdge(Image, Threshold)) {
    Ink = Binarised(Image, Threshold, Threads);
    ClearBorderInk(Ink);
  }
  if (Surround)
    ClearSurroundInk(Ink, *Surround);
  const TCentres Centres{static_cast<float>(Width) / 2.0f,
                         static_cast<float>(Image.Height()) / 2.0f};
  const std::size_t Rows = static_cast<std::size_t>(Image.Height()) - 1;
  std::vector<TPartPoints> Parts(PartsFor(Rows));
  const bool Horizontal = Lines == TLineDirection::Horizontal;
  const auto RowWork = static_cast<std::size_t>(Width);
  auto AddPartEdges = [&](std::size_t Part, std::size_t Begin, std::size_t End) {
    // Two rows' room each for the grey rows and the ink rows, taken in turn.
    std::vector<std::uint8_t> GreyRoom(2 * RowWork);
    std::vector<std::uint8_t> InkRoom(2 * RowWork);
    auto ReadRow = [&](std::size_t Y) {
      std::uint8_t* InkRow = InkRoom.data() + (Y % 2) * RowWork;
      const std::uint8_t* Grey =
        Image.Row(static_cast<int>(Y), GreyRoom.data() + (Y % 2) * RowWork);
      if (Ink.Empty())
        for (int X = 0; X < Width; ++X)
          InkRow[X] = Grey[X] <= Threshold ? 1 : 0;
      else
        Ink.RowBytes(static_cast<int>(Y), InkRow);
      return std::pair<const std::uint8_t*, const std::uint8_t*>(Grey, InkRow);
    };
    auto [UpperGrey, Upper] = ReadRow(Begin);
    for (std::size_t Y = Begin; Y < End; ++Y) {
      const auto [LowerGrey, Lower] = ReadRow(Y + 1);
      if (Horizontal)
        AddRowEdges(Upper, Lower, Width, UpperGrey, LowerGrey, Threshold, static_cast<int>(Y),
                    Centres, Parts[Part]);
      else
        AddColumnEdges(Upper, Lower, Width, UpperGrey, Threshold, static_cast<int>(Y), Centres,
                       Parts[Part]);
      UpperGrey = LowerGrey;
      Upper = Lower;
    }
  };
  ForEachRowPart(0, Rows, RowWork, Threads, AddPartEdges);
  TEdgePoints Points;
  PlaceParts(Parts, Points);
  ForEachRowPart(0, Rows, RowWork, Threads, AddPartEdges);
  return Points;
}

double NoiseLevel(const TGreyRows& Image, unsigned Threads)
{
  const std::size_t Rows =
    (static_cast<std::size_t>(Image.Height()) + NoiseRowStep - 1) / NoiseRowStep;
  const THistogram Counts = RowsHistogram(
    Rows, static_cast<std::size_t>(Image.Width()), Threads,
    [&](std::size_t R, TCountWays& Ways, std::uint8_t* Room) {
      const std::uint8_t* Row = Image.Row(static_cast<int>(R) * NoiseRowStep, Room);
      CountRow(
        Image.Width() - 1, [Row](int X) { return std::abs(Row[X + 1] - Row[X]); },
        [](int) { return 1u; }, Ways);
    });
  std::uint64_t Total = 0;
  for (std::uint64_t Count : Counts)
    Total += Count;
  if (Total == 0)
    return 0.0;
  // The median, placed within its level as if the differences there were spread evenly.
  const double Half = static_cast<double>(Total) / 2.0;
  double Below = 0.0;
  for (std::size_t Level = 0; Level < Counts.size(); ++Level) {
    const auto Count = static_cast<double>(Counts[Level]);
    if (Below + Count >= Half)
      return (static_cast<double>(Level) + (Half - Below) / Count) / MedianDifferencePerDeviation;
    Below += Count;
  }
  return 0.0;
}

TEdgePoints FindStepPoints(const TGreyView& Image, int MinStep, int Threshold, unsigned Threads)
{
  const int Width = Image.Width;
  const int Height = Image.Height;
  if (Width < 4 || Height < 4)
    return {};
  const TInkMap Border = BorderInk(Image, Threshold, Threads);
  const float CentreX = static_cast<float>(Width) / 2.0f;
  const float CentreY = static_cast<float>(Height) / 2.0f;
  const int MinResponse = 4 * MinStep;
  // Rows 2 .. Height - 3, so that the rows above and below each have neighbours too.
  const std::size_t First = 2;
  const std::size_t Last = static_cast<std::size_t>(Height) - 2;
  std::vector<TEdgePoints> Parts(PartsFor(Last - First));
  const auto RowWork = static_cast<std::size_t>(Width);
  ForEachRow(First, Last, RowWork, Threads, [&](std::size_t Part, std::size_t Y) {
    // Per column: 0, or 1 for a step lighter below (the bottom edge of something dark), 2
    // for one darker below; and where in the row the step is steepest.
    thread_local std::vector<std::uint8_t> Kind;
    thread_local std::vector<float> Offset;
    Kind.assign(Width, 0);
    Offset.resize(Width);
    const std::uint8_t* Row = Image.Pixels + static_cast<std::ptrdiff_t>(Y) * Image.Stride;
    for (int X = 1; X + 1 < Width; ++X) {
      const int Step = VerticalStep(Row, Image.Stride, X);
      const int Strength = std::abs(Step);
      if (Strength < MinResponse || Strength < std::abs(HorizontalStep(Row, Image.Stride, X)))
        continue;
      const int Up = std::abs(VerticalStep(Row - Image.Stride, Image.Stride, X));
      const int Down = std::abs(VerticalStep(Row + Image.Stride, Image.Stride, X));
      if (Strength <= Up || Strength < Down)
        continue;
      if (NearBorderInk(Border, X, static_cast<int>(Y)))
        continue;
      Kind[X] = Step > 0 ? 1 : 2;
      Offset[X] =
        0.5f * static_cast<float>(Up - Down) / static_cast<float>(Up - 2 * Strength + Down);
    }
    const float RowY = static_cast<float>(Y) + 0.5f - CentreY;
    for (int X = 1; X + 2 < Width; ++X)
      if (Kind[X] && Kind[X] == Kind[X + 1])
        (Kind[X] == 1 ? Parts[Part].Bottom : Parts[Part].Top)
          .push_back({static_cast<float>(X) - CentreX, RowY + Offset[X]});
  });
  return Joined(std::move(Parts));
}

} // namespace skew
