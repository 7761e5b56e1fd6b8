#include "Skew.h"
#include "SkewThreads.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace skew {

namespace {

using THistogram = std::array<std::uint64_t, 256>;

// Rows per piece of work handed to a thread.
constexpr std::size_t RowsPerPart = 64;

[[nodiscard]] THistogram GreyHistogram(const TGreyView& Image)
{
  THistogram Counts{};
  for (int Y = 0; Y < Image.Height; ++Y) {
    const std::uint8_t* Row = Image.Pixels + Y * Image.Stride;
    for (int X = 0; X < Image.Width; ++X)
      ++Counts[Row[X]];
  }
  return Counts;
}

// The buffer binarised: 1 where the pixel is ink.
[[nodiscard]] std::vector<std::uint8_t> Binarised(const TGreyView& Image, int Threshold,
                                                  unsigned Threads)
{
  std::vector<std::uint8_t> Ink(static_cast<std::size_t>(Image.Width) * Image.Height);
  const std::size_t Rows = static_cast<std::size_t>(Image.Height);
  ForEachPart((Rows + RowsPerPart - 1) / RowsPerPart, Threads, [&](std::size_t Part) {
    for (std::size_t Y = Part * RowsPerPart; Y < std::min(Rows, (Part + 1) * RowsPerPart); ++Y) {
      const std::uint8_t* Row = Image.Pixels + static_cast<std::ptrdiff_t>(Y) * Image.Stride;
      std::uint8_t* Out = Ink.data() + Y * Image.Width;
      for (int X = 0; X < Image.Width; ++X)
        Out[X] = Row[X] <= Threshold ? 1 : 0;
    }
  });
  return Ink;
}

// Clears ink connected to the buffer's edge: scanner borders, the dark background around a
// page scanned askew and corners filled by an earlier rotation have straight edges of their
// own that would compete with the text lines.
void ClearBorderInk(std::vector<std::uint8_t>& Ink, int Width, int Height)
{
  std::vector<std::size_t> Pending;
  auto Visit = [&](std::size_t Index) {
    if (!Ink[Index])
      return;
    Ink[Index] = 0;
    Pending.push_back(Index);
  };
  for (int X = 0; X < Width; ++X) {
    Visit(static_cast<std::size_t>(X));
    Visit(static_cast<std::size_t>(Height - 1) * Width + X);
  }
  for (int Y = 0; Y < Height; ++Y) {
    Visit(static_cast<std::size_t>(Y) * Width);
    Visit(static_cast<std::size_t>(Y) * Width + Width - 1);
  }
  while (!Pending.empty()) {
    const std::size_t Index = Pending.back();
    Pending.pop_back();
    const auto X = static_cast<int>(Index % Width);
    if (X > 0)
      Visit(Index - 1);
    if (X + 1 < Width)
      Visit(Index + 1);
    if (Index >= static_cast<std::size_t>(Width))
      Visit(Index - Width);
    if (Index + Width < Ink.size())
      Visit(Index + Width);
  }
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

// Appends the points of one kind of edge between two rows: Edge[x] says whether column x
// holds that edge; a point counts when column x + 1 holds it too.
void AppendEdgeRuns(const std::vector<std::uint8_t>& Edge, const std::uint8_t* Upper,
                    const std::uint8_t* Lower, int Threshold, float Y, float CentreX,
                    std::vector<TEdgePoint>& Points)
{
  for (std::size_t X = 0; X + 1 < Edge.size(); ++X)
    if (Edge[X] && Edge[X + 1])
      Points.push_back(
        {static_cast<float>(X) - CentreX, Y + Crossing(Upper[X], Lower[X], Threshold)});
}

} // namespace

int OtsuThreshold(const TGreyView& Image, double* Separation)
{
  const THistogram Counts = GreyHistogram(Image);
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

TEdgePoints FindEdgePoints(const TGreyView& Image, int Threshold, unsigned Threads)
{
  TEdgePoints Points;
  const int Width = Image.Width;
  if (Width < 2 || Image.Height < 2)
    return Points;
  const float CentreX = static_cast<float>(Width) / 2.0f;
  const float CentreY = static_cast<float>(Image.Height) / 2.0f;
  std::vector<std::uint8_t> Ink = Binarised(Image, Threshold, Threads);
  ClearBorderInk(Ink, Width, Image.Height);
  // Each part collects the points of its rows; joined in order, they are the same points in
  // the same order however many threads ran.
  const std::size_t Rows = static_cast<std::size_t>(Image.Height) - 1;
  std::vector<TEdgePoints> Parts((Rows + RowsPerPart - 1) / RowsPerPart);
  ForEachPart(Parts.size(), Threads, [&](std::size_t Part) {
    std::vector<std::uint8_t> BottomEdge(Width), TopEdge(Width);
    for (std::size_t Y = Part * RowsPerPart; Y < std::min(Rows, (Part + 1) * RowsPerPart); ++Y) {
      const std::uint8_t* Upper = Ink.data() + Y * Width;
      const std::uint8_t* Lower = Upper + Width;
      for (int X = 0; X < Width; ++X) {
        BottomEdge[X] = Upper[X] & (Lower[X] ^ 1);
        TopEdge[X] = Lower[X] & (Upper[X] ^ 1);
      }
      const std::uint8_t* UpperGrey = Image.Pixels + static_cast<std::ptrdiff_t>(Y) * Image.Stride;
      const std::uint8_t* LowerGrey = UpperGrey + Image.Stride;
      const float RowY = static_cast<float>(Y) + 0.5f - CentreY; // centre of row Y
      AppendEdgeRuns(BottomEdge, UpperGrey, LowerGrey, Threshold, RowY, CentreX,
                     Parts[Part].Bottom);
      AppendEdgeRuns(TopEdge, UpperGrey, LowerGrey, Threshold, RowY, CentreX, Parts[Part].Top);
    }
  });
  for (const TEdgePoints& Part : Parts) {
    Points.Bottom.insert(Points.Bottom.end(), Part.Bottom.begin(), Part.Bottom.end());
    Points.Top.insert(Points.Top.end(), Part.Top.begin(), Part.Top.end());
  }
  return Points;
}

} // namespace skew
