// SPDX-License-Identifier: MIT
#include "Skew.h"
#include "SkewInk.h"
#include "SkewThreads.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <optional>
#include <utility>

namespace skew {

namespace {

// Below this separation of ink and paper means (grey levels) a page holds no ink: faint
// print still differs from its paper by some 10 levels on the reduced page.
constexpr double MinInkSeparation = 8.0;
// Nor does a page whose ink and paper differ by less than this many times the deviation of
// its pixel noise: that is paper grain, sensor or JPEG noise, or shading.
constexpr double MinSeparationToNoise = 5.0;
// A page with fewer edge points than this has too little text to measure; each direction of
// lines is measured from this many of its own on: three short words give some 150 points
// along their line and more across it, which must not leave the line unmeasured.
constexpr std::size_t MinEdgePoints = 200;
constexpr std::size_t MinLinePoints = 100;
// Lines found on fewer points than this in a light surround are checked on the page alone:
// where the page was taken for ink and cleared, crumbs of it beside the surround are all that
// is left (248 points of a photographed spread, in white corners, at the edge of its earlier
// scan), where a page of text has thousands.
constexpr std::size_t MinPagePoints = 1000;
// The page within a surround has text lines of its own, without the cut edge against the
// surround, when they have this many points.
constexpr std::size_t MinLinedPagePoints = 10000;
// The best direction must score this much above the median one.
constexpr double MinConfidence = 1.15;
// Vertical lines win only when they stand out this many times more than horizontal ones:
// justified text has straight margins, and characters set in a grid line up both ways.
constexpr double VerticalMargin = 1.05;
// Over horizontal lines that are confident, by this many times: text turned sideways leaves
// the strokes of its letters across, which never line up as confidently (1.03 to 1.09 on the
// benchmark's sideways and vertical pages), while the ruled columns of a table and the edges
// of an old print's type area stand out almost as far as its lines, at an angle that the
// shear of the print or the curve of the page makes a degree or so their own.
constexpr double ConfidentVerticalMargin = 1.3;
// Nor where horizontal lines are confident and the vertical ones have fewer than this share
// of their points: the upright strokes of a page whose lines run across it (the stems and bar
// lines of music on its staves: about a quarter), which stand out the more as they are few.
// Text turned sideways has more points along its lines than across, and the strokes of its
// letters, now horizontal, are no fewer than they.
constexpr double MinVerticalShare = 0.5;
// Straight edges of the content (no text lines): steps of at least this many grey levels,
// and this many times the pixel noise, so that paper grain and JPEG noise make none.
constexpr int MinEdgeStep = 12;
constexpr double MinStepToNoise = 6.0;
// Too few edge points are no straight edge; the best direction of the edges must stand out
// further than that of text lines, as edges of pictures also run every other way.
constexpr std::size_t MinStepPoints = 300;
constexpr double MinEdgeConfidence = 1.3;
// A noisy page's edges are sought on copies halved at most this many times, none with a
// side shorter than this many pixels.
constexpr int MaxHalvings = 2;
constexpr int MinHalvedSide = 200;
// Halving a page leaves about 0.6 of its pixel noise; where it leaves more than this share,
// what passed for noise is the texture or detail of the content.
constexpr double MaxHalvedNoise = 0.75;
// The coarse sweeps use at most this many points of each kind.
constexpr std::size_t CoarsePointLimit = 10000;
constexpr double CoarseStep = 0.1;
constexpr double CoarseBinHeight = 4.0;
// The sweep runs past the searched range so that a skew near its end still shows as a peak.
constexpr double SweepMargin = 1.0;
constexpr std::size_t CoarseCandidates = 3;
// A skew found just past the searched range is still taken: it is the edge of the range.
constexpr double RangeTolerance = 0.05;

struct TStage {
  double HalfWidth;
  double Step;
};
// Refinement around a coarse peak: a local sweep by columns, a medium grid, then a fine one
// around its best.
constexpr TStage LocalStage{1.0, 0.05};
constexpr double LocalBinHeight = 2.0;
constexpr TStage MediumStage{0.1, 0.01};
// The local sweep's bins merge the narrow peaks of lines that are not quite straight (the
// curved lines of a bound book, parts of a page at angles of their own) into one broad peak,
// whose top can lie half a degree from where finer bins peak highest, and moves there with
// the least change of the page: the medium stage starts where the coarse points score best
// within this stage of the local peak, in bins twice as tall as the fine ones (as tall as
// the fine ones, a 1-bit form and a 75 dpi page, unturned, took a peak of their own pixel
// rows, 0.3 degrees from that of their turned copies).
constexpr TStage WideStage{0.6, 0.01};
constexpr double WideBinsPerFineBin = 2.0;
constexpr TStage FineStage{0.02, 0.002};
// Edge points sit at fractions of a pixel, so quarter-pixel bins sharpen the peak further.
constexpr double FineBinHeight = 0.25;
// Where the page's grey has few levels (a 1-bit page, reduced by 1 or 2), its points sit on a
// few fractions of a pixel only, on whole rows at worst; in bins finer than the gaps between
// those, the pixel rows themselves, level at 0 degrees, score as a line (a 1-bit page 0.13
// degrees off, its turned copies not). The fine bins are then as tall as the widest gap, at
// most a pixel. Fractions are told apart in this many steps of a pixel, a step counting where
// it holds at least this share of the points.
constexpr int PlacementSteps = 64;
constexpr double MinPlacementShare = 0.002;
constexpr double MaxFineBinHeight = 1.0;
// A page of few grey levels (a 1-bit page reduced up to 4 times: 17 levels) places its
// points on at most one fraction of a pixel for each pair of levels on the two rows, where a
// grey page's take thousands (the real scans: 39 at most against 683 at least, in steps of
// 1/4096 of a pixel); told on this many points at least.
constexpr std::size_t MaxFewLevelFractions = 17 * 17;
constexpr std::size_t MinFractionsTold = 2000;
// On such a page a line that crosses a row or two over its length is a staircase of steps
// level on the pixel grid, which in quarter-pixel bins score at 0 degrees above the line at
// its own angle (a music page turned to -0.14 degrees found at -0.01). Where the fine peak
// lies on the grid (its lines crossing less than a row) while bins a pixel tall, which hold
// each step of a line in one bin at its angle, peak off the grid over the wide stage, the
// peak is sought again in those. Fine bins this tall or taller hold the steps already.
constexpr double MaxStaircaseFineBin = 0.5;
// Straight lines score, in quarter-pixel bins, this many times more at their angle than
// turned by as much as moves their ends by a shift of some pixels; the edges of the blobs a
// photograph breaks into at the ink threshold hardly more than 1. The straight edges of a
// picture are turned by half a degree for lines across half a reduced page (1000 pixels
// long; rules and frames score far more); text lines by twice that shift (half a degree for
// lines across a whole reduced page, 2000 pixels: text at least 1.5), as a line of text is
// rougher than a rule, so that the lines of small pages and narrow columns (a 75 dpi scan,
// old print), which half a degree beside their angle still lie within their own height, are
// asked no more than those of a large one. The text lines of a photograph without edges at
// 300 dpi stay far below (1.06 on the benchmark's, 0.8 degrees beside its peak).
constexpr double EdgeSharpnessShift = 4.36;
constexpr double LineSharpnessShift = 8.73;
constexpr double MinSharpnessOffset = 0.5;
constexpr double MaxSharpnessOffset = 3.0;
constexpr double MinSharpness = 1.25;
// Lines that stand out this far above the typical direction need their peak only this sharp:
// rough lines, handwriting and the lines of a page whose other ink (the circles of a diagram)
// scores alike at every angle, peak broadly (1.08 to 1.10 at confidences of 1.54 to 1.57)
// where the blobs of a photograph stand out hardly at all (1.01 on the benchmark's).
constexpr double ConfidentLines = 1.45;
constexpr double MinConfidentSharpness = 1.05;

// A gutter between columns: at least this many pixels wide, each of its bins holding at most
// this share of a typical bin's points, and at least this share of all points on each side.
constexpr std::size_t MinGutterWidth = 10;
constexpr double GutterLevel = 0.08;
constexpr double MinColumnShare = 0.1;
// Pages with fewer points (title pages, a few lines) are not split: the gaps between their
// words would pass for gutters.
constexpr std::size_t MinPointsToSplit = 5000;

[[nodiscard]] double Radians(double Degrees)
{
  return Degrees * std::numbers::pi / 180.0;
}

// The box the points lie in.
struct TExtent {
  float MinX = 0.0f;
  float MaxX = 0.0f;
  float MinY = 0.0f;
  float MaxY = 0.0f;

  // How far the points lie from the centre at most, in x or y.
  [[nodiscard]] float Reach() const { return std::max({-MinX, MaxX, -MinY, MaxY}); }
};

[[nodiscard]] TExtent ExtentOf(const TEdgePoints& Points)
{
  TExtent Extent;
  for (const auto* Kind : {&Points.Bottom, &Points.Top})
    for (const TEdgePoint& P : *Kind) {
      Extent.MinX = std::min(Extent.MinX, P.X);
      Extent.MaxX = std::max(Extent.MaxX, P.X);
      Extent.MinY = std::min(Extent.MinY, P.Y);
      Extent.MaxY = std::max(Extent.MaxY, P.Y);
    }
  return Extent;
}

[[nodiscard]] float ReachOf(const TEdgePoints& Points)
{
  return ExtentOf(Points).Reach();
}

[[nodiscard]] std::size_t PointCount(const TEdgePoints& Points)
{
  return Points.Bottom.size() + Points.Top.size();
}

// A point's share of a bin in fixed point: the linear split is computed in whole 1/4096ths,
// so that the sums are exact and the same in whatever order the points are added.
constexpr int FractionBits = 12;
constexpr std::uint32_t FractionOne = 1u << FractionBits;
// A bin holds its points in one word: their count above this bit, the sum of their fractions
// below it. A point's shares, FractionOne - Fraction of its bin and Fraction of the next, are
// made up from these when the bins are summed, so each point costs one addition.
constexpr unsigned CountShift = 32;
constexpr std::uint64_t CountOne = std::uint64_t{1} << CountShift;
// Points are placed this many at a time: their positions first, in a loop the compiler
// vectorises, then their additions to the bins.
constexpr std::size_t PlacedBlock = 256;

// The bins of one score, reused from angle to angle.
using TBins = std::vector<std::uint64_t>;

// Bins kept for the scores of one detection: each score takes bins that no other thread uses
// meanwhile and gives them back, so that a detection touches the memory of about one set of
// bins a thread, and frees it when it ends.
class TBinStore {
public:
  [[nodiscard]] TBins Take()
  {
    const std::lock_guard Lock(FMutex);
    if (FFree.empty())
      return {};
    TBins Bins = std::move(FFree.back());
    FFree.pop_back();
    return Bins;
  }

  void Give(TBins&& Bins)
  {
    const std::lock_guard Lock(FMutex);
    FFree.push_back(std::move(Bins));
  }

private:
  std::mutex FMutex;
  std::vector<TBins> FFree;
};

// How a detection scores its angles: on how many threads, with bins from where, and for
// lines bent how far (see TBentProjection).
struct TScoring {
  unsigned Threads;
  TBinStore& Bins;
  double Bend = 0.0;
};

// Where a point falls across lines at an angle, in 1/FractionOne of a bin: x S + y C + Shift
// for straight lines, plus Bend u u for lines bent by a parabola, u being how far the point
// lies along the lines from the buffer's centre (x C - y S, in scaled units). Bending along
// the lines' own direction keeps the bend of a page the same however the page is turned.
struct TBentProjection {
  float S;
  float C;
  float Shift;
  float Bend;

  [[nodiscard]] float At(const TEdgePoint& P) const
  {
    const float Along = P.X * C - P.Y * S;
    return P.X * S + P.Y * C + Bend * Along * Along + Shift;
  }
};

// The bins [First, Last) that points within Extent can reach at Position = x S + y C + Shift
// (in 1/FractionOne of a bin), with a bin to spare on each side for the rounding of Position.
struct TBinRange {
  std::size_t First;
  std::size_t Last;
};

[[nodiscard]] TBinRange ReachedBins(const TExtent& Extent, const TBentProjection& Projection,
                                    std::size_t Count)
{
  const float S = Projection.S;
  const float C = Projection.C;
  const float AlongX[] = {Extent.MinX * S, Extent.MaxX * S};
  const float AlongY[] = {Extent.MinY * C, Extent.MaxY * C};
  // The bend moves the points by at most Bend u u at the farthest corner.
  float Farthest = 0.0f;
  for (float X : {Extent.MinX, Extent.MaxX})
    for (float Y : {Extent.MinY, Extent.MaxY})
      Farthest = std::max(Farthest, std::abs(X * C - Y * S));
  const float Bent = Projection.Bend * Farthest * Farthest;
  const float Low = std::min(AlongX[0], AlongX[1]) + std::min(AlongY[0], AlongY[1])
                    + std::min(0.0f, Bent) + Projection.Shift;
  const float High = std::max(AlongX[0], AlongX[1]) + std::max(AlongY[0], AlongY[1])
                     + std::max(0.0f, Bent) + Projection.Shift;
  const auto First = static_cast<std::size_t>(std::max(0.0f, Low) / FractionOne);
  const auto Last = static_cast<std::size_t>(std::max(0.0f, High) / FractionOne) + 3;
  return {First > 0 ? First - 1 : 0, std::min(Last, Count)};
}

// Adds the points to the bins, which start at bin First.
void PlacePoints(const std::vector<TEdgePoint>& Points, const TBentProjection& Projection,
                 std::size_t First, std::uint64_t* Bins)
{
  const auto Base = static_cast<std::uint32_t>(First * FractionOne);
  const float S = Projection.S;
  const float C = Projection.C;
  const float Shift = Projection.Shift;
  std::uint32_t Positions[PlacedBlock];
  for (std::size_t Start = 0; Start < Points.size(); Start += PlacedBlock) {
    const TEdgePoint* Block = Points.data() + Start;
    const std::size_t Size = std::min(PlacedBlock, Points.size() - Start);
    if (Projection.Bend != 0.0f)
      for (std::size_t I = 0; I < Size; ++I)
        Positions[I] = static_cast<std::uint32_t>(Projection.At(Block[I])) - Base;
    else
      for (std::size_t I = 0; I < Size; ++I)
        Positions[I] = static_cast<std::uint32_t>(Block[I].X * S + Block[I].Y * C + Shift) - Base;
    for (std::size_t I = 0; I < Size; ++I) {
      const std::uint32_t Position = Positions[I];
      Bins[Position >> FractionBits] += CountOne | (Position & (FractionOne - 1));
    }
  }
}

// The sum of squares of the projection profile; only the bins the points can reach are
// held, the others being empty.
[[nodiscard]] double SumOfSquares(const std::vector<TEdgePoint>& Points, double Sin, double Cos,
                                  double BinHeight, const TExtent& Extent, TBins& Bins,
                                  double Bend)
{
  if (Points.empty())
    return 0.0;
  // |x sin + y cos| <= |x| + |y|, and so is |x cos - y sin|; two spare bins for the split.
  const double Reach = 2.0 * Extent.Reach();
  const double Offset = Reach + std::abs(Bend) * Reach * Reach + BinHeight;
  const std::size_t Count = static_cast<std::size_t>(2.0 * Offset / BinHeight) + 3;
  const float Scale = static_cast<float>(FractionOne / BinHeight);
  const TBentProjection Projection{static_cast<float>(Sin * Scale), static_cast<float>(Cos * Scale),
                                   static_cast<float>(Offset / BinHeight * FractionOne),
                                   static_cast<float>(Bend / Scale)};
  const TBinRange Range = ReachedBins(Extent, Projection, Count);
  Bins.assign(Range.Last - Range.First, 0u);
  PlacePoints(Points, Projection, Range.First, Bins.data());
  std::uint64_t Sum = 0;
  std::uint64_t Carried = 0; // the fractions of the bin before, which are this bin's shares
  for (std::size_t B = 0; B < Bins.size(); ++B) {
    const std::uint64_t Fractions = Bins[B] & (CountOne - 1);
    const std::uint64_t Total = (Bins[B] >> CountShift) * FractionOne - Fractions + Carried;
    Carried = Fractions;
    Sum += Total * Total;
  }
  return static_cast<double>(Sum) / (static_cast<double>(FractionOne) * FractionOne);
}

// Points with the box they lie in, computed once for all the angles they are scored at.
struct TScoredPoints {
  const TEdgePoints& Points;
  TExtent Extent;
};

[[nodiscard]] double Score(const TScoredPoints& Set, double AngleDeg, double BinHeight, TBins& Bins,
                           double Bend)
{
  const double Sin = std::sin(Radians(AngleDeg));
  const double Cos = std::cos(Radians(AngleDeg));
  return SumOfSquares(Set.Points.Bottom, Sin, Cos, BinHeight, Set.Extent, Bins, Bend)
         + SumOfSquares(Set.Points.Top, Sin, Cos, BinHeight, Set.Extent, Bins, Bend);
}

// Text in columns: each column is scored on its own, since the lines of neighbouring columns
// need not be level with each other and would otherwise pull the peak towards the angle at
// which they happen to line up.
using TColumns = std::vector<TEdgePoints>;

[[nodiscard]] double ColumnsScore(const std::vector<TScoredPoints>& Columns, double AngleDeg,
                                  double BinHeight, TBins& Bins, double Bend)
{
  double Sum = 0.0;
  for (const TScoredPoints& Column : Columns)
    Sum += Score(Column, AngleDeg, BinHeight, Bins, Bend);
  return Sum;
}

// The sets of points a page's lines are scored on: its columns, or when it is one column,
// the points themselves.
[[nodiscard]] std::vector<TScoredPoints> ScoredSets(const TColumns& Columns,
                                                    const TEdgePoints& Whole)
{
  std::vector<TScoredPoints> Sets;
  if (Columns.empty())
    Sets.push_back({Whole, ExtentOf(Whole)});
  for (const TEdgePoints& Column : Columns)
    Sets.push_back({Column, ExtentOf(Column)});
  return Sets;
}

// Points to score at each of a list of angles.
struct TAngleSweep {
  std::vector<TScoredPoints> Sets;
  std::vector<double> Angles;
};

// Work of scoring Sets at one angle: points placed in bins, and bins summed.
[[nodiscard]] std::size_t AngleWork(const std::vector<TScoredPoints>& Sets, double BinHeight)
{
  std::size_t Work = 0;
  for (const TScoredPoints& Set : Sets)
    Work += PointCount(Set.Points) + static_cast<std::size_t>(8.0 * Set.Extent.Reach() / BinHeight);
  return Work;
}

// The scores of every sweep's angles, all handed out to the threads at once; each angle is
// scored by one thread alone, so the scores are the same whatever the number of threads.
[[nodiscard]] std::vector<std::vector<double>>
ScoreSweeps(const std::vector<TAngleSweep>& Sweeps, double BinHeight, const TScoring& Scoring)
{
  std::vector<std::pair<std::size_t, std::size_t>> Parts; // sweep and angle
  std::vector<std::vector<double>> Scores;
  std::size_t Work = 0;
  for (std::size_t Sweep = 0; Sweep < Sweeps.size(); ++Sweep) {
    const std::size_t Angles = Sweeps[Sweep].Angles.size();
    for (std::size_t Angle = 0; Angle < Angles; ++Angle)
      Parts.emplace_back(Sweep, Angle);
    Scores.emplace_back(Angles);
    Work += Angles * AngleWork(Sweeps[Sweep].Sets, BinHeight);
  }
  const std::size_t PartWork = Parts.empty() ? 0 : Work / Parts.size();
  ForEachPart(Parts.size(), PartWork, Scoring.Threads, [&](std::size_t I) {
    TBins Bins = Scoring.Bins.Take();
    const TAngleSweep& Sweep = Sweeps[Parts[I].first];
    Scores[Parts[I].first][Parts[I].second] =
      ColumnsScore(Sweep.Sets, Sweep.Angles[Parts[I].second], BinHeight, Bins, Scoring.Bend);
    Scoring.Bins.Give(std::move(Bins));
  });
  return Scores;
}

[[nodiscard]] std::vector<double> ScoreAngles(const std::vector<TScoredPoints>& Sets,
                                              const std::vector<double>& Angles, double BinHeight,
                                              const TScoring& Scoring)
{
  return std::move(ScoreSweeps({{Sets, Angles}}, BinHeight, Scoring).front());
}

[[nodiscard]] std::vector<double> AngleGrid(double Centre, double HalfWidth, double Step)
{
  const int Steps = static_cast<int>(std::lround(HalfWidth / Step));
  std::vector<double> Angles;
  for (int I = -Steps; I <= Steps; ++I)
    Angles.push_back(Centre + I * Step);
  return Angles;
}

[[nodiscard]] std::size_t BestIndex(const std::vector<double>& Scores)
{
  return static_cast<std::size_t>(std::max_element(Scores.begin(), Scores.end()) - Scores.begin());
}

// Every Stride-th point, so that the coarse sweep costs the same on crowded pages.
[[nodiscard]] std::vector<TEdgePoint> Thinned(const std::vector<TEdgePoint>& Points)
{
  const std::size_t Stride = Points.size() / CoarsePointLimit + 1;
  std::vector<TEdgePoint> Result;
  Result.reserve(Points.size() / Stride + 1);
  for (std::size_t I = 0; I < Points.size(); I += Stride)
    Result.push_back(Points[I]);
  return Result;
}

// Indices of the highest local maxima, best first.
[[nodiscard]] std::vector<std::size_t> Peaks(const std::vector<double>& Scores, std::size_t Limit)
{
  std::vector<std::size_t> Found;
  for (std::size_t I = 0; I < Scores.size(); ++I) {
    const bool AboveLeft = I == 0 || Scores[I] > Scores[I - 1];
    const bool NotBelowRight = I + 1 == Scores.size() || Scores[I] >= Scores[I + 1];
    if (AboveLeft && NotBelowRight)
      Found.push_back(I);
  }
  std::stable_sort(Found.begin(), Found.end(),
                   [&](std::size_t A, std::size_t B) { return Scores[A] > Scores[B]; });
  if (Found.size() > Limit)
    Found.resize(Limit);
  return Found;
}

[[nodiscard]] double Median(std::vector<double> Values)
{
  const auto Middle = Values.begin() + static_cast<std::ptrdiff_t>(Values.size() / 2);
  std::nth_element(Values.begin(), Middle, Values.end());
  return *Middle;
}

// The vertex of the parabola through the best grid score and its two neighbours.
[[nodiscard]] double InterpolatedPeak(const std::vector<double>& Angles,
                                      const std::vector<double>& Scores)
{
  const std::size_t Best = BestIndex(Scores);
  if (Best == 0 || Best + 1 == Scores.size())
    return Angles[Best];
  const double Left = Scores[Best - 1];
  const double Right = Scores[Best + 1];
  const double Curvature = Left - 2.0 * Scores[Best] + Right;
  if (Curvature >= 0.0)
    return Angles[Best];
  return Angles[Best] + 0.5 * (Left - Right) / Curvature * (Angles[Best + 1] - Angles[Best]);
}

// Where the points lie along lines at AngleDeg, in whole pixels from Low.
[[nodiscard]] std::size_t AlongBin(const TEdgePoint& P, double Sin, double Cos, float Low)
{
  return static_cast<std::size_t>(static_cast<float>(P.X * Cos - P.Y * Sin) - Low);
}

// Cut positions (along the lines at AngleDeg, in bins from Low) in the middle of the
// gutters between columns: wide runs with next to no points, with text on both sides.
[[nodiscard]] std::vector<std::size_t> GutterCuts(const TEdgePoints& Points, double Sin, double Cos,
                                                  float Low, std::size_t BinCount)
{
  const std::size_t Total = Points.Bottom.size() + Points.Top.size();
  if (Total < MinPointsToSplit)
    return {};
  std::vector<std::size_t> Counts(BinCount, 0);
  for (const auto* Kind : {&Points.Bottom, &Points.Top})
    for (const TEdgePoint& P : *Kind)
      ++Counts[std::min(AlongBin(P, Sin, Cos, Low), BinCount - 1)];
  std::vector<std::size_t> Filled;
  for (std::size_t Count : Counts)
    if (Count)
      Filled.push_back(Count);
  if (Filled.empty())
    return {};
  std::nth_element(Filled.begin(), Filled.begin() + static_cast<std::ptrdiff_t>(Filled.size() / 2),
                   Filled.end());
  const double Empty = GutterLevel * static_cast<double>(Filled[Filled.size() / 2]);
  std::vector<std::size_t> Cuts;
  std::size_t Before = 0; // points left of the current run
  std::size_t RunStart = 0;
  std::size_t RunPoints = 0;
  for (std::size_t Bin = 0; Bin < BinCount; ++Bin) {
    if (static_cast<double>(Counts[Bin]) <= Empty) {
      RunPoints += Counts[Bin];
      continue;
    }
    const std::size_t Run = Bin - RunStart;
    const std::size_t After = Total - Before - RunPoints;
    if (Run >= MinGutterWidth && Before >= MinColumnShare * Total
        && After >= MinColumnShare * Total)
      Cuts.push_back(RunStart + Run / 2);
    Before += RunPoints + Counts[Bin];
    RunPoints = 0;
    RunStart = Bin + 1;
  }
  return Cuts;
}

// The points split into the text columns seen at AngleDeg; none when they form one column
// (they are then scored as they are, without a copy).
[[nodiscard]] TColumns SplitIntoColumns(const TEdgePoints& Points, double AngleDeg)
{
  const double Sin = std::sin(Radians(AngleDeg));
  const double Cos = std::cos(Radians(AngleDeg));
  const float Low = -2.0f * ReachOf(Points) - 1.0f;
  const std::vector<std::size_t> Cuts =
    GutterCuts(Points, Sin, Cos, Low, static_cast<std::size_t>(-2.0f * Low) + 2);
  if (Cuts.empty())
    return {};
  TColumns Columns(Cuts.size() + 1);
  auto ColumnOf = [&](const TEdgePoint& P) {
    return static_cast<std::size_t>(
      std::upper_bound(Cuts.begin(), Cuts.end(), AlongBin(P, Sin, Cos, Low)) - Cuts.begin());
  };
  for (const TEdgePoint& P : Points.Bottom)
    Columns[ColumnOf(P)].Bottom.push_back(P);
  for (const TEdgePoint& P : Points.Top)
    Columns[ColumnOf(P)].Top.push_back(P);
  return Columns;
}

// The coarse sweep scores the page as a whole, so on pages with columns its peak can sit
// some tenths of a degree off; each peak is therefore first swept again locally with the
// columns seen there (on the coarse points). The best angle of each sweep around Starts.
[[nodiscard]] std::vector<double>
LocalPeaks(const TEdgePoints& Coarse, const std::vector<double>& Starts, const TScoring& Scoring)
{
  std::vector<TColumns> Columns;
  for (double Start : Starts)
    Columns.push_back(SplitIntoColumns(Coarse, Start));
  std::vector<TAngleSweep> Sweeps;
  for (std::size_t I = 0; I < Starts.size(); ++I)
    Sweeps.push_back({ScoredSets(Columns[I], Coarse),
                      AngleGrid(Starts[I], LocalStage.HalfWidth, LocalStage.Step)});
  const std::vector<std::vector<double>> Scores = ScoreSweeps(Sweeps, LocalBinHeight, Scoring);
  std::vector<double> Best;
  for (std::size_t I = 0; I < Starts.size(); ++I)
    Best.push_back(Sweeps[I].Angles[BestIndex(Scores[I])]);
  return Best;
}

// A refined angle and how sharply its score peaks there.
struct TPeak {
  double Angle;
  double Sharpness;
};

// How far beside a peak its sharpness is measured, for lines as long as the widest set of
// points (a column of text) is wide.
[[nodiscard]] double SharpnessOffset(const std::vector<TScoredPoints>& Sets, double Shift)
{
  double HalfLength = 0.0;
  for (const TScoredPoints& Set : Sets)
    HalfLength = std::max(HalfLength, 0.5 * (Set.Extent.MaxX - Set.Extent.MinX));
  const double Offset =
    std::atan(Shift / std::max(HalfLength, 1.0)) * 180.0 / std::numbers::pi;
  return std::clamp(Offset, MinSharpnessOffset, MaxSharpnessOffset);
}

// How a page's points sit across its rows: the height of the fine bins, and whether they
// take as few fractions of a pixel as a page of few grey levels.
struct TPlacement {
  double FineBin;
  bool FewLevels;
};

// The placement of the points of Coarse (a sample is enough); the fine bins are as tall as
// the widest gap between the fractions of a pixel that their places across the lines take.
[[nodiscard]] TPlacement PlacementOf(const TEdgePoints& Coarse)
{
  std::vector<std::size_t> Held(PlacementSteps, 0);
  std::vector<bool> Taken(FractionOne, false); // the fractions taken, in steps of 1/FractionOne
  std::size_t Fractions = 0;
  for (const auto* Kind : {&Coarse.Bottom, &Coarse.Top})
    for (const TEdgePoint& P : *Kind) {
      const double Fraction = P.Y - std::floor(P.Y);
      ++Held[std::min(PlacementSteps - 1, static_cast<int>(Fraction * PlacementSteps))];
      const auto Step = static_cast<std::size_t>(std::lround(Fraction * FractionOne)) % FractionOne;
      Fractions += Taken[Step] ? 0 : 1;
      Taken[Step] = true;
    }
  const auto Least = static_cast<std::size_t>(
    std::ceil(MinPlacementShare * static_cast<double>(PointCount(Coarse))));
  int Widest = 0;
  int Gap = 0;
  // Twice round, so that a gap across the pixel's end is measured whole.
  for (int I = 0; I < 2 * PlacementSteps; ++I) {
    Gap = Held[I % PlacementSteps] >= Least ? 0 : Gap + 1;
    Widest = std::max(Widest, std::min(Gap, PlacementSteps - 1) + 1);
  }
  return {std::clamp(static_cast<double>(Widest) / PlacementSteps, FineBinHeight, MaxFineBinHeight),
          PointCount(Coarse) >= MinFractionsTold && Fractions <= MaxFewLevelFractions};
}

// The peak of Sets near Start in bins FineBin tall (a medium grid, then a fine one around its
// best) and how sharply the score peaks there.
[[nodiscard]] TPeak FinePeak(const std::vector<TScoredPoints>& Sets, double Start, double Shift,
                             double FineBin, const TScoring& Scoring)
{
  const std::vector<double> Medium = AngleGrid(Start, MediumStage.HalfWidth, MediumStage.Step);
  const std::vector<double> MediumScores = ScoreAngles(Sets, Medium, FineBin, Scoring);
  const std::vector<double> Fine =
    AngleGrid(Medium[BestIndex(MediumScores)], FineStage.HalfWidth, FineStage.Step);
  const std::vector<double> FineScores = ScoreAngles(Sets, Fine, FineBin, Scoring);
  const double Angle = InterpolatedPeak(Fine, FineScores);
  const double Offset = SharpnessOffset(Sets, Shift);
  const std::vector<double> Beside =
    ScoreAngles(Sets, {Angle - Offset, Angle + Offset}, FineBin, Scoring);
  const double Highest = std::max(Beside[0], Beside[1]);
  return {Angle, Highest > 0.0 ? FineScores[BestIndex(FineScores)] / Highest : 0.0};
}

// Whether lines at AngleDeg cross less than a row over the widest of Sets: as far as the
// pixel rows tell, they lie level on the grid.
[[nodiscard]] bool OnTheGrid(const std::vector<TScoredPoints>& Sets, double AngleDeg)
{
  double Length = 0.0;
  for (const TScoredPoints& Set : Sets)
    Length = std::max(Length, static_cast<double>(Set.Extent.MaxX - Set.Extent.MinX));
  return Length * std::abs(std::tan(Radians(AngleDeg))) < 1.0;
}

// The best local peak (found on the Coarse points) refined with all points and the columns
// seen there, in bins as Placement says.
[[nodiscard]] TPeak RefinedPeak(const TEdgePoints& Points, const TEdgePoints& Coarse, double Start,
                                double Shift, const TPlacement& Placement, const TScoring& Scoring)
{
  const std::vector<double> Wide = AngleGrid(Start, WideStage.HalfWidth, WideStage.Step);
  const TColumns CoarseColumns = SplitIntoColumns(Coarse, Start);
  const std::vector<TScoredPoints> CoarseSets = ScoredSets(CoarseColumns, Coarse);
  const std::vector<double> WideScores =
    ScoreAngles(CoarseSets, Wide, WideBinsPerFineBin * Placement.FineBin, Scoring);
  Start = Wide[BestIndex(WideScores)];
  const TColumns Columns = SplitIntoColumns(Points, Start);
  const std::vector<TScoredPoints> Sets = ScoredSets(Columns, Points);
  const TPeak Peak = FinePeak(Sets, Start, Shift, Placement.FineBin, Scoring);
  if (!Placement.FewLevels || Placement.FineBin >= MaxStaircaseFineBin
      || !OnTheGrid(Sets, Peak.Angle))
    return Peak;
  const std::vector<double> RowScores = ScoreAngles(CoarseSets, Wide, MaxFineBinHeight, Scoring);
  const double RowsBest = Wide[BestIndex(RowScores)];
  if (OnTheGrid(Sets, RowsBest))
    return Peak; // level on the grid in whole rows too
  return FinePeak(Sets, RowsBest, Shift, MaxFineBinHeight, Scoring);
}

// The coarse sweep of one set of points over the whole range, and how far its best angle
// stands out above the typical one.
struct TSweep {
  TEdgePoints Coarse;
  std::vector<double> Angles;
  std::vector<double> Scores;
  double Confidence = 0.0;
};

// The coarse sweep of Points over the whole range, not yet scored.
[[nodiscard]] TSweep CoarseSweep(const TEdgePoints& Points, double MaxAngle)
{
  return {{Thinned(Points.Bottom), Thinned(Points.Top)},
          AngleGrid(0.0, MaxAngle + SweepMargin, CoarseStep),
          {},
          0.0};
}

// Scores the coarse sweeps, all in one pass.
void ScoreCoarseSweeps(const std::vector<TSweep*>& Sweeps, const TScoring& Scoring)
{
  std::vector<TAngleSweep> Scored;
  for (const TSweep* Sweep : Sweeps)
    Scored.push_back({{{Sweep->Coarse, ExtentOf(Sweep->Coarse)}}, Sweep->Angles});
  std::vector<std::vector<double>> Scores = ScoreSweeps(Scored, CoarseBinHeight, Scoring);
  for (std::size_t I = 0; I < Sweeps.size(); ++I) {
    TSweep& Sweep = *Sweeps[I];
    Sweep.Scores = std::move(Scores[I]);
    const double Typical = Median(Sweep.Scores);
    Sweep.Confidence = Typical > 0.0 ? Sweep.Scores[BestIndex(Sweep.Scores)] / Typical : 0.0;
  }
}

// The best of the sweep's peaks, refined on all points.
[[nodiscard]] TPeak SearchedPeak(const TEdgePoints& Points, const TSweep& Sweep, double Shift,
                                 const TScoring& Scoring)
{
  std::vector<double> Starts;
  for (std::size_t Index : Peaks(Sweep.Scores, CoarseCandidates))
    Starts.push_back(Sweep.Angles[Index]);
  // Candidates are swept with the columns each sees, but compared on the whole page alike.
  double Best = 0.0;
  double BestScore = -1.0;
  for (double Local : LocalPeaks(Sweep.Coarse, Starts, Scoring)) {
    const double Whole =
      ScoreAngles({{Sweep.Coarse, ExtentOf(Sweep.Coarse)}}, {Local}, LocalBinHeight, Scoring)
        .front();
    if (Whole > BestScore) {
      Best = Local;
      BestScore = Whole;
    }
  }
  return RefinedPeak(Points, Sweep.Coarse, Best, Shift, PlacementOf(Sweep.Coarse), Scoring);
}

// Lines that curve across the page: bent by a parabola whose ends move this many pixels at
// most, in steps of this many.
constexpr double MaxSagitta = 40.0;
constexpr double SagittaStep = 2.0;
constexpr double MinBendGain = 1.05;

// A bend of lines and how many times better the points line up bent than straight.
struct TBend {
  double Bend;
  double Gain;
};

// How far the points reach along lines at AngleDeg from the buffer's centre, as the half
// width of a page of evenly spread text with the same spread: the points' own ends are those
// of an earlier scan's dark edge where it is there, of the text where it is not.
[[nodiscard]] double AlongReach(const TEdgePoints& Points, double AngleDeg)
{
  const double Sin = std::sin(Radians(AngleDeg));
  const double Cos = std::cos(Radians(AngleDeg));
  double Sum = 0.0;
  double Squares = 0.0;
  for (const auto* Set : {&Points.Bottom, &Points.Top})
    for (const TEdgePoint& Point : *Set) {
      const double Along = Point.X * Cos - Point.Y * Sin;
      Sum += Along;
      Squares += Along * Along;
    }
  const auto Count = static_cast<double>(PointCount(Points));
  if (Count == 0.0)
    return 0.0;
  const double Mean = Sum / Count;
  return std::sqrt(3.0 * std::max(0.0, Squares / Count - Mean * Mean));
}

// The bend that lines the coarse points up best near the sweep's peaks.
[[nodiscard]] TBend BestBend(const TSweep& Sweep, const TScoring& Scoring)
{
  const TExtent Extent = ExtentOf(Sweep.Coarse);
  const double Half =
    std::max(AlongReach(Sweep.Coarse, Sweep.Angles[BestIndex(Sweep.Scores)]), 1.0);
  std::vector<double> Angles;
  for (std::size_t Index : Peaks(Sweep.Scores, CoarseCandidates))
    for (double Angle : AngleGrid(Sweep.Angles[Index], LocalStage.HalfWidth, 2.0 * CoarseStep))
      Angles.push_back(Angle);
  const int Steps = static_cast<int>(MaxSagitta / SagittaStep);
  double Best = 0.0;
  double BestScore = -1.0;
  double Straight = 0.0;
  for (int I = -Steps; I <= Steps; ++I) {
    const double Bend = I * SagittaStep / (Half * Half);
    const std::vector<double> Scores = ScoreAngles(
      {{Sweep.Coarse, Extent}}, Angles, CoarseBinHeight, {Scoring.Threads, Scoring.Bins, Bend});
    const double Top = Scores[BestIndex(Scores)];
    if (I == 0)
      Straight = Top;
    if (Top > BestScore) {
      Best = Bend;
      BestScore = Top;
    }
  }
  return {Best, Straight > 0.0 ? BestScore / Straight : 0.0};
}

// A page's lines in one direction: their edge points, how many were found and their
// coarse sweep.
struct TLines {
  TEdgePoints Points;
  std::size_t Found = 0;
  TSweep Sweep;
};

// The lines of both directions with their coarse sweeps, scored in one pass where both have
// enough points to measure. Vertical lines seldom win: their points are let go once their
// coarse sweep holds its share of them, before those of horizontal lines are found, so that
// the points of both are never held at once.
void SweepLines(const TGreyRows& Image, int Threshold, const TInkMap* Surround, double MaxAngle,
                const TScoring& Scoring, TLines& Horizontal, TLines& Vertical)
{
  std::vector<TSweep*> Measured;
  for (TLines* Lines : {&Vertical, &Horizontal}) {
    const bool IsVertical = Lines == &Vertical;
    Lines->Points = FindEdgePoints(
      Image, Threshold, IsVertical ? TLineDirection::Vertical : TLineDirection::Horizontal,
      Scoring.Threads, Surround);
    Lines->Found = PointCount(Lines->Points);
    if (Lines->Found >= MinLinePoints) {
      Lines->Sweep = CoarseSweep(Lines->Points, MaxAngle);
      Measured.push_back(&Lines->Sweep);
    }
    if (IsVertical)
      Lines->Points = {};
  }
  ScoreCoarseSweeps(Measured, Scoring);
}

// Whether ink and paper this far apart are ink on a page with this pixel noise.
[[nodiscard]] bool HoldsInk(double Separation, double Noise)
{
  return Separation >= std::max(MinInkSeparation, MinSeparationToNoise * Noise);
}

// Whether the page's lines run vertically: their sweep stands out further than that of
// horizontal lines, and they are no stray strokes across confident horizontal lines.
[[nodiscard]] bool VerticalLinesWin(const TLines& Horizontal, const TLines& Vertical)
{
  if (Horizontal.Sweep.Confidence < MinConfidence)
    return Vertical.Sweep.Confidence > VerticalMargin * Horizontal.Sweep.Confidence;
  return Vertical.Sweep.Confidence > ConfidentVerticalMargin * Horizontal.Sweep.Confidence
         && static_cast<double>(Vertical.Found)
              >= MinVerticalShare * static_cast<double>(Horizontal.Found);
}

// The ink threshold to use, or none when the page holds no ink.
[[nodiscard]] std::optional<int> InkThreshold(const TGreyRows& Image, int Given, double Noise,
                                              unsigned Threads)
{
  if (Given >= 0)
    return Given;
  double Separation = 0.0;
  const int Threshold = PageOtsuThreshold(Image, &Separation, Threads);
  if (!HoldsInk(Separation, Noise))
    return std::nullopt;
  return Threshold;
}

// The smallest grey step that counts as an edge on a buffer with this pixel noise.
[[nodiscard]] int MinStepFor(double Noise)
{
  return std::max(MinEdgeStep, static_cast<int>(std::ceil(MinStepToNoise * Noise)));
}

// Both sets of edge points, the quarter-turned page's turned back into the page's own frame
// of angles, as one set: the edges of a rectangle line up in both directions at once.
[[nodiscard]] TEdgePoints BothWaysStepPoints(const TGreyView& Image, int MinStep, int Threshold,
                                             unsigned Threads)
{
  TEdgePoints Points = FindStepPoints(Image, MinStep, Threshold, Threads);
  const TEdgePoints Across =
    FindStepPoints(QuarterTurned(Image).View(), MinStep, Threshold, Threads);
  Points.Bottom.insert(Points.Bottom.end(), Across.Bottom.begin(), Across.Bottom.end());
  Points.Top.insert(Points.Top.end(), Across.Top.begin(), Across.Top.end());
  return Points;
}

struct TEdgeSkew {
  double Angle;
  double Confidence;
};

// The skew of the straight edges that Steps lie on, when it is confident.
[[nodiscard]] std::optional<TEdgeSkew> EdgeSkew(const TEdgePoints& Steps, double MaxAngle,
                                                const TScoring& Scoring)
{
  TSweep Sweep = CoarseSweep(Steps, MaxAngle);
  ScoreCoarseSweeps({&Sweep}, Scoring);
  if (Sweep.Confidence < MinEdgeConfidence)
    return std::nullopt;
  const TPeak Peak = SearchedPeak(Steps, Sweep, EdgeSharpnessShift, Scoring);
  if (Peak.Sharpness < MinSharpness)
    return std::nullopt;
  return TEdgeSkew{Peak.Angle, Sweep.Confidence};
}

// What the straight edges of a page's content tell: their skew when it is confident, and
// whether there were edges at all.
struct TContentEdges {
  std::optional<TEdgeSkew> Skew;
  bool Steps = false;
};

// The straight edges of the page's content, which need no ink threshold. A noisy page is
// searched again on copies halved each time: there the noise of neighbouring pixels averages
// out while a step keeps its height, so the edge of a light tint that the noise hides comes
// out; the step asked for is still set by the noise of the copy it is sought on.
[[nodiscard]] TContentEdges ContentEdges(const TGreyView& Image, double Noise, int Threshold,
                                         const TSkewSettings& Settings, const TScoring& Scoring)
{
  TContentEdges Edges;
  TGreyView Scale = Image;
  TGreyImage Halved;
  for (int Halvings = 0;; ++Halvings) {
    const int MinStep = MinStepFor(Noise);
    const TEdgePoints Steps = BothWaysStepPoints(Scale, MinStep, Threshold, Settings.Threads);
    if (PointCount(Steps) >= MinStepPoints) {
      Edges.Steps = true;
      Edges.Skew = EdgeSkew(Steps, Settings.MaxAngle, Scoring);
      if (Edges.Skew)
        return Edges;
    }
    if (MinStep <= MinEdgeStep || Halvings == MaxHalvings
        || std::min(Scale.Width, Scale.Height) < 2 * MinHalvedSide)
      return Edges;
    TGreyImage Next =
      ReducedGrey({Scale.Pixels, Scale.Width, Scale.Height, Scale.Stride, 1}, 2, Settings.Threads);
    const double NextNoise = NoiseLevel(Next.View(), Settings.Threads);
    if (NextNoise > MaxHalvedNoise * Noise)
      return Edges; // texture or detail of the content, which halving does not smooth away
    Halved = std::move(Next);
    Scale = Halved.View();
    Noise = NextNoise;
  }
}

// The rows held whole: the search for straight edges reads them in both directions and
// halves them.
[[nodiscard]] TGreyImage Whole(const TGreyRows& Rows)
{
  TGreyImage Image;
  Image.Width = Rows.Width();
  Image.Height = Rows.Height();
  Image.Pixels.resize(static_cast<std::size_t>(Image.Width) * Image.Height);
  for (int Y = 0; Y < Image.Height; ++Y) {
    std::uint8_t* Row = Image.Pixels.data() + static_cast<std::size_t>(Y) * Image.Width;
    const std::uint8_t* Made = Rows.Row(Y, Row);
    if (Made != Row)
      std::copy(Made, Made + Image.Width, Row);
  }
  return Image;
}

// Result with Angle as the page's skew, unless it lies beyond the searched range.
[[nodiscard]] TSkewResult Found(TSkewResult Result, double Angle, double MaxAngle)
{
  if (std::abs(Angle) > MaxAngle + RangeTolerance)
    return Result;
  Result.Angle = Angle;
  Result.Verdict = TSkewVerdict::Found;
  return Result;
}

// The skew of the page's text lines with ink at Threshold, without the cut edge against
// Surround where given, measured where the edge points of both directions are at least
// MinPoints; Points receives how many there were.
[[nodiscard]] TSkewResult LinesWithout(const TGreyRows& Image, int Threshold,
                                       const TInkMap* Surround, std::size_t MinPoints,
                                       const TSkewSettings& Settings, const TScoring& Scoring,
                                       std::size_t& Points)
{
  TSkewResult Result;
  Result.Threshold = Threshold;
  TLines Horizontal;
  TLines Vertical;
  SweepLines(Image, Threshold, Surround, Settings.MaxAngle, Scoring, Horizontal, Vertical);
  Points = Horizontal.Found + Vertical.Found;
  if (Points < MinPoints)
    return Result;
  const bool UseVertical = VerticalLinesWin(Horizontal, Vertical);
  const TLines& Best = UseVertical ? Vertical : Horizontal;
  (UseVertical ? Horizontal : Vertical) = {}; // the other direction's points are done with
  Result.Verdict = TSkewVerdict::NotConfident;
  Result.Lines = UseVertical ? TLineDirection::Vertical : TLineDirection::Horizontal;
  Result.Confidence = Best.Sweep.Confidence;
  if (Best.Sweep.Confidence < MinConfidence)
    return Result;
  if (UseVertical) // found again: SweepLines let them go
    Vertical.Points =
      FindEdgePoints(Image, Threshold, TLineDirection::Vertical, Settings.Threads, Surround);
  const TPeak Peak = SearchedPeak(Best.Points, Best.Sweep, LineSharpnessShift, Scoring);
  const double Least =
    Best.Sweep.Confidence >= ConfidentLines ? MinConfidentSharpness : MinSharpness;
  if (Peak.Sharpness >= Least)
    return Found(Result, Peak.Angle, Settings.MaxAngle);
  const TBend Bend = BestBend(Best.Sweep, Scoring);
  const TScoring Bent{Scoring.Threads, Scoring.Bins, Bend.Bend};
  if (Bent.Bend == 0.0)
    return Result;
  TSweep Sweep = Best.Sweep;
  ScoreCoarseSweeps({&Sweep}, Bent);
  const TPeak BentPeak = SearchedPeak(Best.Points, Sweep, LineSharpnessShift, Bent);
  if (Bend.Gain < MinBendGain || Sweep.Confidence < MinConfidence
      || BentPeak.Sharpness < MinConfidentSharpness)
    return Result;
  return Found(Result, BentPeak.Angle, Settings.MaxAngle);
}

// The skew of the page's text lines with ink at Threshold: without the cut edge against
// Surround (see FilledSurround) where the page within has lines of its own, else with it (a
// picture in white paper is lined up by its edges alone).
[[nodiscard]] TSkewResult LinesAt(const TGreyRows& Image, int Threshold, const TInkMap& Surround,
                                  const TSkewSettings& Settings, const TScoring& Scoring,
                                  std::size_t& Points)
{
  if (!Surround.Empty()) {
    TSkewResult Within =
      LinesWithout(Image, Threshold, &Surround, MinLinedPagePoints, Settings, Scoring, Points);
    if (Within.Verdict == TSkewVerdict::Found)
      return Within;
  }
  return LinesWithout(Image, Threshold, nullptr, MinEdgePoints, Settings, Scoring, Points);
}

// No text lines: the skew of the straight edges of pictures and rules, else Lines (what the
// text lines gave); a page with no sharp edges at all is blank, whatever its texture.
[[nodiscard]] TSkewResult EdgesAt(const TGreyRows& Image, TSkewResult Lines, bool Ink, double Noise,
                                  const TSkewSettings& Settings, const TScoring& Scoring)
{
  const std::optional<TGreyView> Held = Image.Held();
  const TGreyImage Made = Held ? TGreyImage{} : Whole(Image);
  const TContentEdges Edges =
    ContentEdges(Held ? *Held : Made.View(), Noise, Lines.Threshold, Settings, Scoring);
  if (!Edges.Skew) {
    Lines.Verdict = Ink || Edges.Steps ? TSkewVerdict::NotConfident : TSkewVerdict::Blank;
    return Lines;
  }
  Lines.Method = TSkewMethod::Edges;
  Lines.Lines = TLineDirection::Horizontal;
  Lines.Confidence = Edges.Skew->Confidence;
  return Found(Lines, Edges.Skew->Angle, Settings.MaxAngle);
}

// The page's skew with ink at Threshold: its text lines, else its straight edges.
[[nodiscard]] TSkewResult DetectAt(const TGreyRows& Image, int Threshold, const TInkMap& Surround,
                                   double Noise,
                                   const TSkewSettings& Settings, const TScoring& Scoring)
{
  std::size_t Points = 0;
  const TSkewResult Lines = LinesAt(Image, Threshold, Surround, Settings, Scoring, Points);
  const bool Ink = Points >= MinEdgePoints;
  if (Lines.Verdict == TSkewVerdict::Found || (!Ink && Settings.Threshold >= 0))
    return Lines; // found, or nothing is ink at the threshold given
  return EdgesAt(Image, Lines, Ink, Noise, Settings, Scoring);
}

} // namespace

double ProjectionScore(const TEdgePoints& Points, double AngleDeg, double BinHeight)
{
  TBins Bins;
  return Score({Points, ExtentOf(Points)}, AngleDeg, BinHeight, Bins, 0.0);
}

TSkewResult DetectSkew(const TGreyRows& Image, const TSkewSettings& Settings)
{
  const double Noise = NoiseLevel(Image, Settings.Threads);
  const std::optional<int> Threshold =
    InkThreshold(Image, Settings.Threshold, Noise, Settings.Threads);
  if (!Threshold)
    return {};
  TBinStore Bins;
  const TScoring Scoring{Settings.Threads, Bins};
  if (Settings.Threshold >= 0)
    return DetectAt(Image, *Threshold, {}, Noise, Settings, Scoring);
  const TInkMap Surround = FilledSurround(Image, *Threshold, Settings.Threads);
  std::size_t Points = 0;
  const TSkewResult Lines = LinesAt(Image, *Threshold, Surround, Settings, Scoring, Points);
  const bool Ink = Points >= MinEdgePoints;
  if (Lines.Verdict == TSkewVerdict::Found && Points >= MinPagePoints)
    return Lines;
  // A page of toned paper in a light surround is told from the surround, not from its own
  // ink: what the page holds is then measured on the page alone, before the straight edges
  // of the whole, among which the surround's edge, the edge of an earlier scan turned, would
  // stand out far above the page's own lines.
  double Separation = 0.0;
  std::optional<int> Inner = SurroundedPageThreshold(
    Image, OtsuThreshold(Image, nullptr, Settings.Threads), &Separation, Settings.Threads);
  if (!Inner) // a dark border made the threshold used another than Otsu's of all
    Inner = SurroundedPageThreshold(Image, *Threshold, &Separation, Settings.Threads);
  if (!Inner)
    return Lines.Verdict == TSkewVerdict::Found
             ? Lines
             : EdgesAt(Image, Lines, Ink, Noise, Settings, Scoring);
  if (!HoldsInk(Separation, Noise))
    return Lines.Verdict == TSkewVerdict::Found ? Lines : TSkewResult{};
  const TSkewResult OnPage = DetectAt(Image, *Inner, Surround, Noise, Settings, Scoring);
  return Lines.Verdict == TSkewVerdict::Found && OnPage.Verdict != TSkewVerdict::Found ? Lines
                                                                                       : OnPage;
}

} // namespace skew
