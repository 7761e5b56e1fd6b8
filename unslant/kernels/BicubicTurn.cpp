// SPDX-License-Identifier: MIT
#include "BicubicTurn.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

// The turn is done in two passes over a small tile at a time. The row pass resamples source
// rows at the columns where each output column meets them; the column pass then resamples
// those rows down each output column. Both are runs of four-tap sums over contiguous
// samples with weights laid out beside them, which the compiler turns into vector code.

namespace unslant {

namespace {

// A run of one band is computed in whole groups of this many pixels, up to RunOvershoot past
// its end (into the next run's, computed after it, or into the spare samples each buffer has
// at its end), so that no run ends in a loop one pixel at a time.
constexpr int RunGroup = 4;
constexpr int RunOvershoot = RunGroup - 1;

// Output tiles are at most this many pixels on a side, so that the row pass's results for
// one tile stay in the cache, and the rows it computes beyond the tile's own (the tile's
// width times sin) stay few.
constexpr int TileSide = 128;

// Catmull-Rom weights of the four taps around a point F (0..1) past the second one.
struct TWeights {
  float W0, W1, W2, W3;
};

[[nodiscard]] inline TWeights CubicWeights(float F)
{
  const float F2 = F * F;
  const float F3 = F2 * F;
  return {0.5f * (-F3 + 2.0f * F2 - F), 0.5f * (3.0f * F3 - 5.0f * F2 + 2.0f),
          0.5f * (-3.0f * F3 + 4.0f * F2 + F), 0.5f * (F3 - F2)};
}

// Target[j] for j in [From, To): the four taps' weighted sum, each tap row beside its weights.
inline void Interpolate(float* __restrict Target, const float* __restrict T0,
                        const float* __restrict T1, const float* __restrict T2,
                        const float* __restrict T3, const float* __restrict W0,
                        const float* __restrict W1, const float* __restrict W2,
                        const float* __restrict W3, int From, int To)
{
  for (int J = From; J < To; ++J)
    Target[J] = W0[J] * T0[J] + W1[J] * T1[J] + W2[J] * T2[J] + W3[J] * T3[J];
}

// Step(I, I * Bands) for I in [From, To): the pixels' first samples in interleaved rows.
// Grey rows have a loop of their own, with a stride the compiler knows and so turns into
// vector code.
template <typename TStep>
inline void ForEachBandSample(int Bands, int From, int To, TStep&& Step)
{
  if (Bands == 1) {
    for (int I = From; I < To; ++I)
      Step(I, I);
    return;
  }
  for (int I = From; I < To; ++I)
    Step(I, static_cast<std::ptrdiff_t>(I) * Bands);
}

// Target[j] for j in [From, To): as Interpolate, each weight computed from the pixel's
// fraction where it is used, which for one band costs less than storing and loading it.
inline void InterpolateAt(float* __restrict Target, const float* __restrict T0,
                          const float* __restrict T1, const float* __restrict T2,
                          const float* __restrict T3, const float* __restrict Fractions, int From,
                          int To)
{
  for (int J = From; J < To; ++J) {
    const TWeights W = CubicWeights(Fractions[J]);
    Target[J] = W.W0 * T0[J] + W.W1 * T1[J] + W.W2 * T2[J] + W.W3 * T3[J];
  }
}

} // namespace

// Samples are kept one band after another (a row of band 0, then of band 1, ...), so that
// every loop runs over one band with one weight a pixel.
struct TBicubicRotation::TScratch {
  std::vector<int> First; // the first tap of each output pixel in the buffer read
  std::vector<int> Runs;  // First less the pixel's index times the run's advance
  std::vector<float> Fractions;
  std::array<std::vector<float>, 4> Weights; // one a pixel
  std::vector<float> Staged;                 // a source row's span, premultiplied
  std::vector<float> Rows;                   // the row pass's results for a tile
  std::vector<float> Sums;                   // an output row before rounding

  // First, Runs and the Fractions of Count pixels at PositionOf(K) (each >= 1) in the buffer
  // read, along which the first tap moves Advance pixels a pixel, and for several Bands the
  // Weights, shared by the bands. Each loop is simple enough for the compiler's vector code.
  template <typename TPosition>
  void PlaceTaps(int Count, int Bands, int Advance, TPosition&& PositionOf)
  {
    const auto Size = static_cast<std::size_t>(Count);
    First.resize(Size);
    Runs.resize(Size);
    Fractions.resize(Size + RunOvershoot);
    for (int K = 0; K < Count; ++K) {
      const double Position = PositionOf(K);
      const int Tap = static_cast<int>(Position);
      Fractions[K] = static_cast<float>(Position - Tap);
      First[K] = Tap - 1;
      Runs[K] = Tap - 1 - Advance * K;
    }
    if (Bands == 1)
      return;
    for (std::vector<float>& W : Weights)
      W.resize(Size);
    float* __restrict W0 = Weights[0].data();
    float* __restrict W1 = Weights[1].data();
    float* __restrict W2 = Weights[2].data();
    float* __restrict W3 = Weights[3].data();
    for (int K = 0; K < Count; ++K) {
      const TWeights W = CubicWeights(Fractions[K]);
      W0[K] = W.W0;
      W1[K] = W.W1;
      W2[K] = W.W2;
      W3[K] = W.W3;
    }
  }

  // One past the last pixel from K on of Count whose taps are read alike (the same Runs).
  [[nodiscard]] int RunEnd(int K, int Count) const
  {
    const int* Keys = Runs.data();
    const int Key = Keys[K];
    int End = K + 1;
    // Eight at a time while the whole block matches: a test without branches inside, after
    // a look at the block's last, which ends most short runs at once.
    constexpr int Block = 8;
    while (End + Block <= Count && Keys[End + Block - 1] == Key) {
      int Differs = 0;
      for (int I = 0; I < Block; ++I)
        Differs |= Keys[End + I] ^ Key;
      if (Differs != 0)
        break;
      End += Block;
    }
    while (End < Count && Keys[End] == Key)
      ++End;
    return End;
  }

  // Target's Count pixels in each of Bands bands (TargetBand samples apart), in runs of
  // pixels whose taps are read alike. Start(K) gives band 0 of the four tap rows for the run
  // from pixel K, each indexed by pixel as Target is, their bands TapBand samples apart.
  template <typename TStart>
  void InterpolateRuns(float* Target, std::ptrdiff_t TargetBand, int Count, int Bands,
                       std::ptrdiff_t TapBand, TStart&& Start) const
  {
    for (int K = 0; K < Count;) {
      const int End = RunEnd(K, Count);
      const std::array<const float*, 4> Taps = Start(K);
      if (Bands == 1) {
        const int Whole = K + (End - K + RunOvershoot) / RunGroup * RunGroup;
        InterpolateAt(Target, Taps[0], Taps[1], Taps[2], Taps[3], Fractions.data(), K, Whole);
        K = End;
        continue;
      }
      for (int Band = 0; Band < Bands; ++Band) {
        const std::ptrdiff_t At = Band * TapBand;
        Interpolate(Target + Band * TargetBand, Taps[0] + At, Taps[1] + At, Taps[2] + At,
                    Taps[3] + At, Weights[0].data(), Weights[1].data(), Weights[2].data(),
                    Weights[3].data(), K, End);
      }
      K = End;
    }
  }
};

std::vector<double> Premultiplied(std::vector<double> Pixel, bool Alpha, double Top)
{
  if (!Alpha || Pixel.empty())
    return Pixel;
  const double Coverage = Pixel.back() / Top;
  for (std::size_t Band = 0; Band + 1 < Pixel.size(); ++Band)
    Pixel[Band] *= Coverage;
  return Pixel;
}

TBicubicRotation::TBicubicRotation(const TRotationSource& In, double ClockwiseDeg,
                                   std::vector<double> Background) :
  FIn(In),
  FTop(In.SixteenBits ? 65535.0f : 255.0f),
  FCos(std::cos(ClockwiseDeg * std::numbers::pi / 180.0)),
  FSin(std::sin(ClockwiseDeg * std::numbers::pi / 180.0)),
  FCentreX(In.Width / 2.0),
  FCentreY(In.Height / 2.0)
{
  Background.resize(static_cast<std::size_t>(In.Bands),
                    Background.empty() ? 0.0 : Background.back());
  for (const double Value : Premultiplied(std::move(Background), In.Alpha, FTop))
    FBackground.push_back(static_cast<float>(Value));
}

// Source row Row's pixels where output columns Left .. Left + Width - 1 meet it, into Target
// (band after band): at column (x - cx) / cos + (Row - cy) sin / cos + cx for output column x.
template <typename TSample>
void TBicubicRotation::SourceRow(int Row, int Left, int Width, float* Target,
                                 TScratch& Scratch) const
{
  const int Bands = FIn.Bands;
  if (Row < 0 || Row >= FIn.Height) {
    for (int Band = 0; Band < Bands; ++Band)
      std::fill_n(Target + static_cast<std::ptrdiff_t>(Band) * Width, Width, FBackground[Band]);
    return;
  }
  const double Scale = 1.0 / FCos;
  const double Offset = (Row - FCentreY) * FSin / FCos + FCentreX - FCentreX / FCos;
  const auto Column = [&](int X) { return Scale * X + Offset; };
  // The span of the source row read, one pixel of margin left and two right for the taps.
  const int SpanStart = static_cast<int>(std::floor(Column(Left))) - 1;
  const int SpanPixels = static_cast<int>(std::floor(Column(Left + Width - 1))) + 3 - SpanStart;
  // Spare samples for a run's overshoot, and for the pixel its taps may lie beyond the next
  // run's where rounding moves a first tap by one.
  Scratch.Staged.resize(static_cast<std::size_t>(SpanPixels) * Bands + 2 * RunGroup);
  float* Staged = Scratch.Staged.data();
  const int InsideFrom = std::clamp(-SpanStart, 0, SpanPixels);
  const int InsideTo = std::clamp(FIn.Width - SpanStart, InsideFrom, SpanPixels);
  const auto* Pixels = reinterpret_cast<const TSample*>(
                         static_cast<const unsigned char*>(FIn.Pixels) + Row * FIn.Stride)
                       + static_cast<std::ptrdiff_t>(SpanStart) * Bands;
  for (int Band = 0; Band < Bands; ++Band) {
    float* Plane = Staged + static_cast<std::ptrdiff_t>(Band) * SpanPixels;
    std::fill(Plane, Plane + InsideFrom, FBackground[Band]);
    std::fill(Plane + InsideTo, Plane + SpanPixels, FBackground[Band]);
    ForEachBandSample(Bands, InsideFrom, InsideTo,
                      [&](int I, std::ptrdiff_t At) { Plane[I] = Pixels[At + Band]; });
  }
  if (FIn.Alpha) {
    const float* Alpha = Staged + static_cast<std::ptrdiff_t>(Bands - 1) * SpanPixels;
    for (int Band = 0; Band + 1 < Bands; ++Band) {
      float* Plane = Staged + static_cast<std::ptrdiff_t>(Band) * SpanPixels;
      for (int I = InsideFrom; I < InsideTo; ++I)
        Plane[I] *= Alpha[I] / FTop;
    }
  }

  Scratch.PlaceTaps(Width, Bands, 1, [&](int K) { return Column(Left + K) - SpanStart; });
  Scratch.InterpolateRuns(Target, Width, Width, Bands, SpanPixels, [&](int K) {
    const float* Tap = Staged + (Scratch.First[K] - K);
    return std::array<const float*, 4>{Tap, Tap + 1, Tap + 2, Tap + 3};
  });
}

// Values (Width pixels, band after band) rounded into Target's interleaved samples.
template <typename TSample>
void TBicubicRotation::StoreRow(const float* Values, int Width, TSample* Target) const
{
  const int Bands = FIn.Bands;
  const auto Rounded = [this](float Value) {
    return static_cast<TSample>(static_cast<int>(std::min(std::max(Value, 0.0f), FTop) + 0.5f));
  };
  if (!FIn.Alpha) {
    for (int Band = 0; Band < Bands; ++Band) {
      const float* Plane = Values + static_cast<std::ptrdiff_t>(Band) * Width;
      ForEachBandSample(Bands, 0, Width,
                        [&](int K, std::ptrdiff_t At) { Target[At + Band] = Rounded(Plane[K]); });
    }
    return;
  }
  const float* Alphas = Values + static_cast<std::ptrdiff_t>(Bands - 1) * Width;
  for (int K = 0; K < Width; ++K) {
    // Divided by the alpha before it is clamped, so that an overshoot of both keeps the colour.
    const float Alpha = Alphas[K];
    const float Unpremultiply = Alpha > 0.0f ? FTop / Alpha : 0.0f;
    TSample* Pixel = Target + static_cast<std::ptrdiff_t>(K) * Bands;
    for (int Band = 0; Band + 1 < Bands; ++Band)
      Pixel[Band] = Rounded(Values[static_cast<std::ptrdiff_t>(Band) * Width + K] * Unpremultiply);
    Pixel[Bands - 1] = Rounded(Alpha);
  }
}

double TBicubicRotation::SourceRowAt(int X, int Y) const
{
  // Output pixel (x, y) lies at source row -sin x + (sin cx + cos (y - cy) + cy).
  return -FSin * X + (FSin * FCentreX + FCos * (Y - FCentreY) + FCentreY);
}

std::pair<int, int> TBicubicRotation::RowSpan(int Left, int Top, int Width, int Height) const
{
  const int Right = Left + Width - 1;
  const int Bottom = Top + Height - 1;
  const double Lowest = std::min(SourceRowAt(Left, Top), SourceRowAt(Right, Top));
  const double Highest = std::max(SourceRowAt(Left, Bottom), SourceRowAt(Right, Bottom));
  // One tap above the point, two below.
  return {static_cast<int>(std::floor(Lowest)) - 1, static_cast<int>(std::floor(Highest)) + 3};
}

int TBicubicRotation::RowsRead(int Left, int Top, int Width, int Height) const
{
  return std::clamp(RowSpan(Left, Top, Width, Height).second, 0, FIn.Height);
}

template <typename TSample>
void TBicubicRotation::Tile(int Left, int Top, int Width, int Height, unsigned char* Out,
                            std::ptrdiff_t OutStride, TScratch& Scratch) const
{
  const int Bands = FIn.Bands;
  const std::ptrdiff_t RowSamples = static_cast<std::ptrdiff_t>(Width) * Bands;
  // No structured binding: the lambdas below capture FirstRow, which clang before 16 cannot.
  const std::pair<int, int> Span = RowSpan(Left, Top, Width, Height);
  const int FirstRow = Span.first;
  const int RowCount = Span.second - FirstRow;
  const int Bottom = Top + Height - 1;

  Scratch.Rows.resize(static_cast<std::size_t>(RowCount) * RowSamples + RunOvershoot);
  for (int Row = 0; Row < RowCount; ++Row)
    SourceRow<TSample>(FirstRow + Row, Left, Width, Scratch.Rows.data() + Row * RowSamples,
                       Scratch);

  Scratch.Sums.resize(static_cast<std::size_t>(RowSamples) + RunOvershoot);
  for (int Y = Top; Y <= Bottom; ++Y, Out += OutStride) {
    Scratch.PlaceTaps(Width, Bands, 0, [&](int K) { return SourceRowAt(Left + K, Y) - FirstRow; });
    Scratch.InterpolateRuns(Scratch.Sums.data(), Width, Width, Bands, Width, [&](int K) {
      const float* Tap = Scratch.Rows.data() + Scratch.First[K] * RowSamples;
      return std::array<const float*, 4>{Tap, Tap + RowSamples, Tap + 2 * RowSamples,
                                         Tap + 3 * RowSamples};
    });
    StoreRow(Scratch.Sums.data(), Width, reinterpret_cast<TSample*>(Out));
  }
}

void TBicubicRotation::Area(int Left, int Top, int Width, int Height, void* Out,
                            std::ptrdiff_t OutStride) const
{
  thread_local TScratch Scratch;
  const int SampleBytes = FIn.SixteenBits ? 2 : 1;
  for (int Y = Top; Y < Top + Height; Y += TileSide)
    for (int X = Left; X < Left + Width; X += TileSide) {
      unsigned char* Corner = static_cast<unsigned char*>(Out) + (Y - Top) * OutStride
                              + static_cast<std::ptrdiff_t>(X - Left) * FIn.Bands * SampleBytes;
      const int TileWidth = std::min(TileSide, Left + Width - X);
      const int TileHeight = std::min(TileSide, Top + Height - Y);
      if (FIn.SixteenBits)
        Tile<std::uint16_t>(X, Y, TileWidth, TileHeight, Corner, OutStride, Scratch);
      else
        Tile<std::uint8_t>(X, Y, TileWidth, TileHeight, Corner, OutStride, Scratch);
    }
}

} // namespace unslant
