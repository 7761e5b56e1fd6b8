#include "Skew.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>

namespace skew {

namespace {

// Below this separation of ink and paper means (grey levels) a page holds no ink, only
// paper texture, noise or shading.
constexpr double MinInkSeparation = 40.0;
// A page with fewer edge points than this has too little text to measure.
constexpr std::size_t MinEdgePoints = 200;
// The best direction must score this much above the median one.
constexpr double MinConfidence = 1.15;
// The coarse sweep uses at most this many points of each kind.
constexpr std::size_t CoarsePointLimit = 60000;
constexpr double CoarseStep = 0.1;
constexpr double CoarseBinHeight = 4.0;
// The sweep runs past the searched range so that a skew near its end still shows as a peak.
constexpr double SweepMargin = 1.0;
constexpr std::size_t CoarseCandidates = 3;

struct TStage {
  double HalfWidth;
  double Step;
};
// Refinement around a coarse peak: first a medium grid, then a fine one around its best.
constexpr TStage MediumStage{0.3, 0.02};
constexpr TStage FineStage{0.02, 0.002};
constexpr double FineBinHeight = 1.0;

[[nodiscard]] double Radians(double Degrees) { return Degrees * std::numbers::pi / 180.0; }

[[nodiscard]] double SumOfSquares(const std::vector<TEdgePoint>& Points, double Sin, double Cos,
                                  double BinHeight, std::vector<float>& Bins) {
  if (Points.empty()) return 0.0;
  float Reach = 0.0f;
  for (const TEdgePoint& P : Points) Reach = std::max({Reach, std::abs(P.X), std::abs(P.Y)});
  // |x sin + y cos| <= |x| + |y|; two spare bins for the linear split.
  const double Offset = 2.0 * Reach + BinHeight;
  Bins.assign(static_cast<std::size_t>(2.0 * Offset / BinHeight) + 3, 0.0f);
  const float Scale = static_cast<float>(1.0 / BinHeight);
  const float S = static_cast<float>(Sin * Scale);
  const float C = static_cast<float>(Cos * Scale);
  const float Shift = static_cast<float>(Offset / BinHeight);
  for (const TEdgePoint& P : Points) {
    const float Position = P.X * S + P.Y * C + Shift;
    const auto Bin = static_cast<std::size_t>(Position);
    const float Fraction = Position - static_cast<float>(Bin);
    Bins[Bin] += 1.0f - Fraction;
    Bins[Bin + 1] += Fraction;
  }
  double Sum = 0.0;
  for (float Count : Bins) Sum += static_cast<double>(Count) * Count;
  return Sum;
}

[[nodiscard]] double Score(const TEdgePoints& Points, double AngleDeg, double BinHeight,
                           std::vector<float>& Bins) {
  const double Sin = std::sin(Radians(AngleDeg));
  const double Cos = std::cos(Radians(AngleDeg));
  return SumOfSquares(Points.Bottom, Sin, Cos, BinHeight, Bins) +
         SumOfSquares(Points.Top, Sin, Cos, BinHeight, Bins);
}

[[nodiscard]] unsigned ThreadCount(unsigned Requested, std::size_t Work) {
  const unsigned Available = Requested ? Requested : std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::clamp<std::size_t>(Work, 1, Available));
}

// Scores every angle; each angle is scored by one thread alone, so the scores are the same
// whatever the number of threads.
[[nodiscard]] std::vector<double> ScoreAngles(const TEdgePoints& Points, const std::vector<double>& Angles,
                                              double BinHeight, unsigned Threads) {
  std::vector<double> Scores(Angles.size());
  const unsigned Count = ThreadCount(Threads, Angles.size());
  auto Work = [&](unsigned First) {
    std::vector<float> Bins;
    for (std::size_t I = First; I < Angles.size(); I += Count) Scores[I] = Score(Points, Angles[I], BinHeight, Bins);
  };
  std::vector<std::jthread> Workers;
  for (unsigned T = 1; T < Count; ++T) Workers.emplace_back(Work, T);
  Work(0);
  return Scores;
}

[[nodiscard]] std::vector<double> AngleGrid(double Centre, double HalfWidth, double Step) {
  const int Steps = static_cast<int>(std::lround(HalfWidth / Step));
  std::vector<double> Angles;
  for (int I = -Steps; I <= Steps; ++I) Angles.push_back(Centre + I * Step);
  return Angles;
}

[[nodiscard]] std::size_t BestIndex(const std::vector<double>& Scores) {
  return static_cast<std::size_t>(std::max_element(Scores.begin(), Scores.end()) - Scores.begin());
}

// Every Stride-th point, so that the coarse sweep costs the same on crowded pages.
[[nodiscard]] std::vector<TEdgePoint> Thinned(const std::vector<TEdgePoint>& Points) {
  const std::size_t Stride = Points.size() / CoarsePointLimit + 1;
  std::vector<TEdgePoint> Result;
  Result.reserve(Points.size() / Stride + 1);
  for (std::size_t I = 0; I < Points.size(); I += Stride) Result.push_back(Points[I]);
  return Result;
}

// Indices of the highest local maxima, best first.
[[nodiscard]] std::vector<std::size_t> Peaks(const std::vector<double>& Scores, std::size_t Limit) {
  std::vector<std::size_t> Found;
  for (std::size_t I = 0; I < Scores.size(); ++I) {
    const bool AboveLeft = I == 0 || Scores[I] > Scores[I - 1];
    const bool NotBelowRight = I + 1 == Scores.size() || Scores[I] >= Scores[I + 1];
    if (AboveLeft && NotBelowRight) Found.push_back(I);
  }
  std::stable_sort(Found.begin(), Found.end(), [&](std::size_t A, std::size_t B) { return Scores[A] > Scores[B]; });
  if (Found.size() > Limit) Found.resize(Limit);
  return Found;
}

[[nodiscard]] double Median(std::vector<double> Values) {
  const auto Middle = Values.begin() + static_cast<std::ptrdiff_t>(Values.size() / 2);
  std::nth_element(Values.begin(), Middle, Values.end());
  return *Middle;
}

struct TPeak {
  double Angle;
  double Score;
};

// The vertex of the parabola through the best grid score and its two neighbours.
[[nodiscard]] TPeak InterpolatedPeak(const std::vector<double>& Angles, const std::vector<double>& Scores) {
  const std::size_t Best = BestIndex(Scores);
  if (Best == 0 || Best + 1 == Scores.size()) return {Angles[Best], Scores[Best]};
  const double Left = Scores[Best - 1];
  const double Middle = Scores[Best];
  const double Right = Scores[Best + 1];
  const double Curvature = Left - 2.0 * Middle + Right;
  if (Curvature >= 0.0) return {Angles[Best], Middle};
  const double Offset = 0.5 * (Left - Right) / Curvature;
  const double Step = Angles[Best + 1] - Angles[Best];
  return {Angles[Best] + Offset * Step, Middle - 0.25 * (Left - Right) * Offset};
}

[[nodiscard]] TPeak RefinePeak(const TEdgePoints& Points, double Start, unsigned Threads) {
  const std::vector<double> Medium = AngleGrid(Start, MediumStage.HalfWidth, MediumStage.Step);
  const std::vector<double> MediumScores = ScoreAngles(Points, Medium, FineBinHeight, Threads);
  const std::vector<double> Fine = AngleGrid(Medium[BestIndex(MediumScores)], FineStage.HalfWidth, FineStage.Step);
  return InterpolatedPeak(Fine, ScoreAngles(Points, Fine, FineBinHeight, Threads));
}

[[nodiscard]] TSkewResult Verdict(TSkewVerdict Kind, int Threshold, double Confidence = 0.0) {
  return {0.0, Kind, Confidence, Threshold};
}

}  // namespace

double ProjectionScore(const TEdgePoints& Points, double AngleDeg, double BinHeight) {
  std::vector<float> Bins;
  return Score(Points, AngleDeg, BinHeight, Bins);
}

TSkewResult DetectSkew(const TGreyView& Image, const TSkewSettings& Settings) {
  int Threshold = Settings.Threshold;
  if (Threshold < 0) {
    double Separation = 0.0;
    Threshold = OtsuThreshold(Image, &Separation);
    if (Separation < MinInkSeparation) return Verdict(TSkewVerdict::svBlank, Threshold);
  }
  const TEdgePoints Points = FindEdgePoints(Image, Threshold);
  if (Points.Bottom.size() + Points.Top.size() < MinEdgePoints) return Verdict(TSkewVerdict::svBlank, Threshold);

  const TEdgePoints Coarse{Thinned(Points.Bottom), Thinned(Points.Top)};
  const std::vector<double> Angles = AngleGrid(0.0, Settings.MaxAngle + SweepMargin, CoarseStep);
  const std::vector<double> Scores = ScoreAngles(Coarse, Angles, CoarseBinHeight, Settings.Threads);
  const double Typical = Median(Scores);
  const double Confidence = Typical > 0.0 ? Scores[BestIndex(Scores)] / Typical : 0.0;
  if (Confidence < MinConfidence) return Verdict(TSkewVerdict::svNotConfident, Threshold, Confidence);

  TPeak Best{0.0, -1.0};
  for (std::size_t Index : Peaks(Scores, CoarseCandidates)) {
    const TPeak Refined = RefinePeak(Points, Angles[Index], Settings.Threads);
    if (Refined.Score > Best.Score) Best = Refined;
  }
  if (std::abs(Best.Angle) > Settings.MaxAngle) return Verdict(TSkewVerdict::svNotConfident, Threshold, Confidence);
  return {Best.Angle, TSkewVerdict::svFound, Confidence, Threshold};
}

}  // namespace skew
