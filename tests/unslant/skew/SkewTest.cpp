// SPDX-License-Identifier: MIT
// The skew detector on pixel buffers made here: rendered text turned by known angles.

#include "PageFixtures.h"
#include "SameSkew.h"
#include "Skew.h"
#include "SkewThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using fixtures::TPageKind;

// A grey image's pixels, kept alive beside the view the detector reads.
struct TBuffer {
  std::vector<std::uint8_t> Pixels;
  int Width = 0;
  int Height = 0;

  [[nodiscard]] skew::TGreyView View() const { return {Pixels.data(), Width, Height, Width}; }
};

TBuffer BufferOf(const vips::VImage& Image)
{
  const vips::VImage Grey = Image.cast(VIPS_FORMAT_UCHAR);
  std::size_t Size = 0;
  void* Data = Grey.write_to_memory(&Size);
  TBuffer Buffer{{static_cast<std::uint8_t*>(Data), static_cast<std::uint8_t*>(Data) + Size},
                 Grey.width(),
                 Grey.height()};
  g_free(Data);
  return Buffer;
}

class SkewDetection : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(VIPS_INIT("skew_test"), 0); }
};

struct TAngleCase {
  const char* Name;
  TPageKind Kind;
  double Angle;
};

void PrintTo(const TAngleCase& Case, std::ostream* Out)
{
  *Out << Case.Name;
}

class SkewAngles : public SkewDetection, public ::testing::WithParamInterface<TAngleCase> {};

TEST_P(SkewAngles, FindsTheAngleItWasTurnedBy)
{
  const TAngleCase& Case = GetParam();
  const TBuffer Page = BufferOf(fixtures::Skewed(fixtures::MakePage(Case.Kind), Case.Angle));
  const skew::TSkewResult Found = skew::DetectSkew(Page.View(), {});
  EXPECT_EQ(Found.Verdict, skew::TSkewVerdict::Found);
  EXPECT_NEAR(Found.Angle, Case.Angle, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
  PageKinds, SkewAngles,
  ::testing::Values(TAngleCase{"TextStraight", TPageKind::Text, 0.0},
                    TAngleCase{"TextSmallCounterClockwise", TPageKind::Text, 0.35},
                    TAngleCase{"TextClockwise", TPageKind::Text, -2.6},
                    TAngleCase{"TextNearLimit", TPageKind::Text, 9.6},
                    TAngleCase{"ColumnsCounterClockwise", TPageKind::Columns, 4.2},
                    TAngleCase{"ColumnsClockwise", TPageKind::Columns, -7.1},
                    TAngleCase{"DarkBlockClockwise", TPageKind::DarkBlock, -1.3},
                    TAngleCase{"DarkBlockCounterClockwise", TPageKind::DarkBlock, 6.4},
                    TAngleCase{"SparseCounterClockwise", TPageKind::Sparse, 3.3},
                    TAngleCase{"SparseClockwise", TPageKind::Sparse, -8.8}),
  [](const ::testing::TestParamInfo<TAngleCase>& Info) { return std::string(Info.param.Name); });

// Method and Lines are left open where either answer is right: a rectangle's edges run
// both ways and are ink edges as well.
struct TContentCase {
  const char* Name;
  TPageKind Kind;
  double Angle;
  std::optional<skew::TSkewMethod> Method;
  std::optional<skew::TLineDirection> Lines;
};

void PrintTo(const TContentCase& Case, std::ostream* Out)
{
  *Out << Case.Name;
}

class SkewOfContent : public SkewDetection, public ::testing::WithParamInterface<TContentCase> {};

// Pages other than lines of horizontal text: found by the method and in the direction named.
TEST_P(SkewOfContent, FindsTheAngleByTheRightMethod)
{
  const TContentCase& Case = GetParam();
  const TBuffer Page = BufferOf(fixtures::Skewed(fixtures::MakePage(Case.Kind), Case.Angle));
  const skew::TSkewResult Found = skew::DetectSkew(Page.View(), {});
  ASSERT_EQ(Found.Verdict, skew::TSkewVerdict::Found);
  EXPECT_NEAR(Found.Angle, Case.Angle, 0.05);
  if (Case.Method) {
    EXPECT_EQ(Found.Method, *Case.Method);
  }
  if (Case.Lines) {
    EXPECT_EQ(Found.Lines, *Case.Lines);
  }
}

constexpr auto Lines = skew::TSkewMethod::TextLines;
constexpr auto Edges = skew::TSkewMethod::Edges;
constexpr auto Horizontal = skew::TLineDirection::Horizontal;
constexpr auto Vertical = skew::TLineDirection::Vertical;
constexpr std::nullopt_t Either = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
  PageKinds, SkewOfContent,
  ::testing::Values(
    TContentCase{"VerticalStraight", TPageKind::Vertical, 0.0, Lines, Vertical},
    TContentCase{"VerticalSlightly", TPageKind::Vertical, 0.4, Lines, Vertical},
    TContentCase{"VerticalClockwise", TPageKind::Vertical, -2.3, Lines, Vertical},
    TContentCase{"VerticalCounterClockwise", TPageKind::Vertical, 5.6, Lines, Vertical},
    TContentCase{"VerticalNearLimit", TPageKind::Vertical, -9.4, Lines, Vertical},
    // Turned a quarter and then 2 degrees: only the 2 degrees are skew.
    TContentCase{"SidewaysCounterClockwise", TPageKind::Sideways, 2.0, Lines, Vertical},
    TContentCase{"SidewaysClockwise", TPageKind::Sideways, -2.0, Lines, Vertical},
    TContentCase{"IllustrationCounterClockwise", TPageKind::Illustration, 7.8, Either, Either},
    TContentCase{"IllustrationClockwise", TPageKind::Illustration, -2.1, Either, Either},
    TContentCase{"DrawingClockwise", TPageKind::Drawing, -1.9, Edges, Horizontal},
    TContentCase{"DrawingCounterClockwise", TPageKind::Drawing, 3.3, Edges, Horizontal},
    TContentCase{"RuledTableClockwise", TPageKind::RuledTable, -4.4, Either, Either},
    TContentCase{"RuledTableCounterClockwise", TPageKind::RuledTable, 1.3, Either, Either}),
  [](const ::testing::TestParamInfo<TContentCase>& Info) { return std::string(Info.param.Name); });

TEST_F(SkewDetection, FaintPrintIsFound)
{
  for (const int Contrast : {30, 15}) {
    SCOPED_TRACE(Contrast);
    const vips::VImage Light = fixtures::Faint(fixtures::MakePage(TPageKind::Text), Contrast);
    const TBuffer Page = BufferOf(fixtures::Skewed(Light, -3.1, 250.0));
    const skew::TSkewResult Found = skew::DetectSkew(Page.View(), {});
    ASSERT_EQ(Found.Verdict, skew::TSkewVerdict::Found);
    EXPECT_NEAR(Found.Angle, -3.1, 0.05);
  }
}

// Pages whose only signs of skew are weak under heavy pixel noise: the tinted panel of a line
// drawing, whose edge is a step no larger than the noise's peaks; three words, too few edges
// across for vertical lines, along for text lines of many points.
TEST_F(SkewDetection, NoisyPagesWithLittleToGoOnAreFound)
{
  struct TNoisyCase {
    TPageKind Kind;
    double Angle;
    double Noise;
    skew::TSkewMethod Method;
    double Tolerance;
  };
  for (const TNoisyCase& Case : {TNoisyCase{TPageKind::Drawing, 6.1, 8.0, Edges, 0.05},
                                 TNoisyCase{TPageKind::Drawing, -2.7, 8.0, Edges, 0.05},
                                 TNoisyCase{TPageKind::ShortLine, -4.2, 5.0, Lines, 0.1},
                                 TNoisyCase{TPageKind::ShortLine, 2.6, 5.0, Lines, 0.1}}) {
    SCOPED_TRACE(static_cast<int>(Case.Kind));
    SCOPED_TRACE(Case.Angle);
    const vips::VImage Turned = fixtures::Skewed(fixtures::MakePage(Case.Kind), Case.Angle);
    const TBuffer Page = BufferOf(fixtures::Noisy(Turned, Case.Noise, 31));
    const skew::TSkewResult Found = skew::DetectSkew(Page.View(), {});
    ASSERT_EQ(Found.Verdict, skew::TSkewVerdict::Found);
    EXPECT_NEAR(Found.Angle, Case.Angle, Case.Tolerance);
    EXPECT_EQ(Found.Method, Case.Method);
    EXPECT_EQ(Found.Lines, Horizontal);
  }
}

TEST_F(SkewDetection, PhotographWithoutStraightEdgesIsLeftAlone)
{
  // Smooth greys all over, down to the buffer's edges: blobs at any ink threshold.
  const vips::VImage Noise =
    vips::VImage::gaussnoise(
      1240, 1754, vips::VImage::option()->set("sigma", 1.0)->set("mean", 0.0)->set("seed", 99))
      .gaussblur(8.0);
  const vips::VImage Shade = vips::VImage::xyz(1240, 1754)[0] * (60.0 / 1240);
  const TBuffer Photo =
    BufferOf((Noise * (40.0 / Noise.deviate()) + 100.0 + Shade).cast(VIPS_FORMAT_UCHAR));
  const skew::TSkewResult Found = skew::DetectSkew(Photo.View(), {});
  EXPECT_NE(Found.Verdict, skew::TSkewVerdict::Found);
  EXPECT_EQ(Found.Angle, 0.0);
}

TEST_F(SkewDetection, SignFollowsTheTurnOnScreen)
{
  // A line rising to the right is content turned counter-clockwise: a positive skew.
  vips::VImage Page = fixtures::WhitePage(800, 600).copy_memory();
  for (int Line = 0; Line < 8; ++Line)
    Page.draw_line({0.0}, 100, 400 + Line * 20 - 60, 700, 400 + Line * 20 - 60 - 52);
  const TBuffer Rising = BufferOf(Page.gaussblur(0.6));
  const skew::TSkewResult Found = skew::DetectSkew(Rising.View(), {});
  ASSERT_EQ(Found.Verdict, skew::TSkewVerdict::Found);
  EXPECT_NEAR(Found.Angle, 4.95, 0.1); // atan(52 / 600)
}

TEST_F(SkewDetection, BorderFromTheRotationDoesNotCompeteWithText)
{
  // Black corners left by an earlier turn have long straight edges at another angle.
  const TBuffer Page = BufferOf(fixtures::Skewed(fixtures::MakePage(TPageKind::Sparse), 2.0, 0.0));
  const skew::TSkewResult Found = skew::DetectSkew(Page.View(), {});
  EXPECT_NEAR(Found.Angle, 2.0, 0.1);
}

TEST_F(SkewDetection, BlankPagesGiveZero)
{
  std::mt19937 Random(12345);
  std::normal_distribution<double> PaperGrain(235.0, 4.0);
  TBuffer Paper{std::vector<std::uint8_t>(640 * 480), 640, 480};
  for (std::uint8_t& Pixel : Paper.Pixels)
    Pixel = static_cast<std::uint8_t>(PaperGrain(Random));
  const TBuffer White{std::vector<std::uint8_t>(640 * 480, 255), 640, 480};
  for (const TBuffer* Page : {static_cast<const TBuffer*>(&Paper), &White}) {
    const skew::TSkewResult Found = skew::DetectSkew(Page->View(), {});
    EXPECT_EQ(Found.Verdict, skew::TSkewVerdict::Blank);
    EXPECT_EQ(Found.Angle, 0.0);
  }
}

TEST_F(SkewDetection, TexturedPaperIsLeftAlone)
{
  // The grain and blotches of recycled paper, saved as a rough JPEG.
  const vips::VImage Blotches =
    vips::VImage::gaussnoise(
      1240, 1754, vips::VImage::option()->set("sigma", 1.0)->set("mean", 0.0)->set("seed", 5))
      .gaussblur(15.0);
  const vips::VImage Grain = vips::VImage::gaussnoise(
    1240, 1754, vips::VImage::option()->set("sigma", 3.0)->set("mean", 0.0)->set("seed", 6));
  const vips::VImage Recycled =
    (Blotches * (6.0 / Blotches.deviate()) + Grain + 228.0).cast(VIPS_FORMAT_UCHAR);
  VipsBlob* Jpeg = Recycled.jpegsave_buffer(vips::VImage::option()->set("Q", 40));
  std::size_t Size = 0;
  const void* Data = vips_blob_get(Jpeg, &Size);
  const TBuffer Page = BufferOf(vips::VImage::new_from_buffer(Data, Size, ""));
  vips_area_unref(VIPS_AREA(Jpeg));
  const skew::TSkewResult Found = skew::DetectSkew(Page.View(), {});
  EXPECT_NE(Found.Verdict, skew::TSkewVerdict::Found);
  EXPECT_EQ(Found.Angle, 0.0);
}

TEST_F(SkewDetection, NoiseHasNoConfidentAngle)
{
  std::mt19937 Random(777);
  std::bernoulli_distribution Ink(0.5);
  TBuffer Noise{std::vector<std::uint8_t>(800 * 600), 800, 600};
  for (std::uint8_t& Pixel : Noise.Pixels)
    Pixel = Ink(Random) ? 0 : 255;
  const skew::TSkewResult Found = skew::DetectSkew(Noise.View(), {});
  EXPECT_NE(Found.Verdict, skew::TSkewVerdict::Found);
  EXPECT_EQ(Found.Angle, 0.0);
}

TEST_F(SkewDetection, SkewBeyondTheRangeIsNotReported)
{
  const TBuffer Page = BufferOf(fixtures::Skewed(fixtures::MakePage(TPageKind::Text), 8.0));
  skew::TSkewSettings Narrow;
  Narrow.MaxAngle = 4.0;
  const skew::TSkewResult Found = skew::DetectSkew(Page.View(), Narrow);
  EXPECT_EQ(Found.Verdict, skew::TSkewVerdict::NotConfident);
  EXPECT_EQ(Found.Angle, 0.0);
}

TEST_F(SkewDetection, ResultDoesNotDependOnTheThreadCount)
{
  // Text lines in columns; the edges of a drawing; vertical lines.
  for (const auto& [Kind, Angle] :
       {std::pair{TPageKind::Columns, -3.7}, std::pair{TPageKind::Drawing, 2.2},
        std::pair{TPageKind::Vertical, 1.1}}) {
    SCOPED_TRACE(static_cast<int>(Kind));
    const TBuffer Page = BufferOf(fixtures::Skewed(fixtures::MakePage(Kind), Angle));
    skew::TSkewSettings Settings;
    Settings.Threads = 1;
    const skew::TSkewResult One = skew::DetectSkew(Page.View(), Settings);
    for (unsigned Threads : {2u, 3u, 8u}) {
      SCOPED_TRACE(Threads);
      Settings.Threads = Threads;
      const skew::TSkewResult Many = skew::DetectSkew(Page.View(), Settings);
      EXPECT_EQ(Many.Angle, One.Angle);
      EXPECT_EQ(Many.Confidence, One.Confidence);
      EXPECT_EQ(Many.Method, One.Method);
    }
  }
}

// The buffer's rows made one by one as they are asked for, as the rows of a page held in
// less memory are, each made from its own copy so that none is read where it was made.
[[nodiscard]] skew::TGreyRows MadeRows(const TBuffer& Page)
{
  return {Page.Width, Page.Height, [&Page](int Y, int First, int Count, std::uint8_t* Out) {
            const auto* Row =
              Page.Pixels.data() + static_cast<std::ptrdiff_t>(Y) * Page.Width + First;
            std::copy(Row, Row + Count, Out);
          }};
}

[[nodiscard]] bool SamePoints(const std::vector<skew::TEdgePoint>& A,
                              const std::vector<skew::TEdgePoint>& B)
{
  return std::equal(A.begin(), A.end(), B.begin(), B.end(),
                    [](const skew::TEdgePoint& P, const skew::TEdgePoint& Q) {
                      return P.X == Q.X && P.Y == Q.Y;
                    });
}

TEST_F(SkewDetection, RowsMadeAsAskedForGiveWhatTheHeldBufferGives)
{
  // Text in columns; ink on the edge (corners of an earlier turn); a drawing without text
  // lines; vertical lines.
  for (const auto& [Kind, Angle, Background] :
       {std::tuple{TPageKind::Columns, -3.7, 255.0}, std::tuple{TPageKind::Sparse, 2.0, 0.0},
        std::tuple{TPageKind::Drawing, 2.2, 255.0}, std::tuple{TPageKind::Vertical, 1.1, 255.0}}) {
    SCOPED_TRACE(static_cast<int>(Kind));
    const TBuffer Page =
      BufferOf(fixtures::Skewed(fixtures::MakePage(Kind), Angle, Background));
    const skew::TGreyRows Made = MadeRows(Page);
    ASSERT_FALSE(Made.Held());
    for (unsigned Threads : {1u, 8u}) {
      SCOPED_TRACE(Threads);
      skew::TSkewSettings Settings;
      Settings.Threads = Threads;
      const skew::TSkewResult Held = skew::DetectSkew(Page.View(), Settings);
      fixtures::ExpectSameSkew(skew::DetectSkew(Made, Settings), Held);
      EXPECT_EQ(skew::NoiseLevel(Made, Threads), skew::NoiseLevel(Page.View(), Threads));
      for (const auto Lines : {skew::TLineDirection::Horizontal, skew::TLineDirection::Vertical}) {
        const skew::TEdgePoints A = skew::FindEdgePoints(Page.View(), Held.Threshold, Lines, Threads);
        const skew::TEdgePoints B = skew::FindEdgePoints(Made, Held.Threshold, Lines, Threads);
        EXPECT_FALSE(A.Bottom.empty());
        EXPECT_TRUE(SamePoints(A.Bottom, B.Bottom));
        EXPECT_TRUE(SamePoints(A.Top, B.Top));
      }
    }
  }
}

TEST_F(SkewDetection, FixedThresholdDecidesWhatIsInk)
{
  // Light grey text is ink at threshold 200 and paper at threshold 100.
  const vips::VImage Light = (fixtures::MakePage(TPageKind::Text) / 255.0 * 80.0 + 175.0);
  const TBuffer Page = BufferOf(fixtures::Skewed(Light, 1.5));
  skew::TSkewSettings Settings;
  Settings.Threshold = 200;
  EXPECT_NEAR(skew::DetectSkew(Page.View(), Settings).Angle, 1.5, 0.1);
  Settings.Threshold = 100;
  EXPECT_EQ(skew::DetectSkew(Page.View(), Settings).Verdict, skew::TSkewVerdict::Blank);
}

TEST(OtsuThreshold, SplitsTwoGreyLevels)
{
  std::vector<std::uint8_t> Pixels(1000, 200);
  std::fill(Pixels.begin(), Pixels.begin() + 300, 40);
  double Separation = 0.0;
  const int Threshold = skew::OtsuThreshold(skew::TGreyView{Pixels.data(), 100, 10, 100}, &Separation);
  EXPECT_GE(Threshold, 40);
  EXPECT_LT(Threshold, 200);
  EXPECT_DOUBLE_EQ(Separation, 160.0);
}

TEST(ReducedGrey, EachPixelIsTheMeanGreyOfItsBlock)
{
  // 23 x 17 pixels of every grey, colour and transparency; the last columns and rows that
  // make no whole block are left out.
  constexpr int Width = 23;
  constexpr int Height = 17;
  std::mt19937 Random(2024);
  std::uniform_int_distribution<int> Level(0, 255);
  std::vector<std::uint8_t> Pixels(Width * Height * 4);
  for (std::uint8_t& Value : Pixels)
    Value = static_cast<std::uint8_t>(Level(Random));
  auto GreyAt = [&](int X, int Y, int Bands) {
    const std::uint8_t* P = Pixels.data() + (Y * Width + X) * Bands;
    int Grey = Bands >= 3 ? (54 * P[0] + 183 * P[1] + 19 * P[2]) >> 8 : P[0];
    if (Bands == 2 || Bands == 4)
      Grey = 255 - (255 - Grey) * P[Bands - 1] / 255;
    return Grey;
  };
  for (int Bands = 1; Bands <= 4; ++Bands)
    for (int Factor = 1; Factor <= 6; ++Factor) {
      SCOPED_TRACE(testing::Message() << Bands << " bands, factor " << Factor);
      const skew::TGreyImage Reduced =
        skew::ReducedGrey({Pixels.data(), Width, Height, Width * Bands, Bands}, Factor, 2);
      ASSERT_EQ(Reduced.Width, Width / Factor);
      ASSERT_EQ(Reduced.Height, Height / Factor);
      for (int Y = 0; Y < Reduced.Height; ++Y)
        for (int X = 0; X < Reduced.Width; ++X) {
          int Sum = 0;
          for (int Row = Y * Factor; Row < (Y + 1) * Factor; ++Row)
            for (int Column = X * Factor; Column < (X + 1) * Factor; ++Column)
              Sum += GreyAt(Column, Row, Bands);
          ASSERT_EQ(Reduced.Pixels[Y * Reduced.Width + X], Sum / (Factor * Factor))
            << X << ", " << Y;
        }
    }
}

TEST(ProjectionScore, PeaksAtTheLinesAngle)
{
  // Points on the line y = -x * tan(3 degrees): content turned 3 degrees counter-clockwise.
  skew::TEdgePoints Points;
  for (int X = -300; X <= 300; ++X)
    Points.Bottom.push_back(
      {static_cast<float>(X), static_cast<float>(-X * std::tan(3.0 * std::numbers::pi / 180.0))});
  const double AtAngle = skew::ProjectionScore(Points, 3.0, 1.0);
  EXPECT_GT(AtAngle, skew::ProjectionScore(Points, 2.8, 1.0));
  EXPECT_GT(AtAngle, skew::ProjectionScore(Points, 3.2, 1.0));
  EXPECT_GT(AtAngle, skew::ProjectionScore(Points, -3.0, 1.0));
}

TEST(ProjectionScore, SplitsEachPointBetweenItsTwoNearestBins)
{
  // Level lines (angle 0) in bins 1 pixel tall: each point is split between two neighbouring
  // bins by where it lies between them (a quarter and three quarters for these), and the
  // score is exact, however many points share a bin.
  struct TCase {
    const char* Name;
    std::vector<float> Bottom; // y of points at x = 0
    std::vector<float> Top;
    double Score;
  };
  const std::vector<float> Crowd(20000, 0.25f);
  const TCase Cases[] = {
    {"one point", {0.25f}, {}, 0.25 * 0.25 + 0.75 * 0.75},
    {"two bins shared", {0.25f, 0.25f, 1.25f}, {}, 0.5 * 0.5 + 1.75 * 1.75 + 0.75 * 0.75},
    {"kinds scored apart", {0.25f}, {0.25f}, 2 * (0.25 * 0.25 + 0.75 * 0.75)},
    {"a crowded bin", Crowd, {}, 5000.0 * 5000.0 + 15000.0 * 15000.0},
    {"whole pixels apart", {0.0f, 1.0f}, {}, 1.0 + 1.0},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    skew::TEdgePoints Points;
    for (float Y : Case.Bottom)
      Points.Bottom.push_back({0.0f, Y});
    for (float Y : Case.Top)
      Points.Top.push_back({0.0f, Y});
    EXPECT_EQ(skew::ProjectionScore(Points, 0.0, 1.0), Case.Score);
  }
}

// Counts how often each of Parts parts was computed.
struct TPartCounts {
  explicit TPartCounts(std::size_t Parts) :
    Counts(Parts)
  {
  }

  void Compute(std::size_t Part) { ++Counts[Part]; }

  [[nodiscard]] bool EachOnce() const
  {
    for (const std::atomic<int>& Count : Counts)
      if (Count != 1)
        return false;
    return true;
  }

  std::vector<std::atomic<int>> Counts;
};

TEST(ForEachPart, ComputesEveryPartOnceFromAnyCaller)
{
  constexpr std::size_t Parts = 500;
  for (unsigned Threads : {1u, 2u, 8u, 0u}) {
    SCOPED_TRACE(Threads);
    TPartCounts Single(Parts);
    skew::ForEachPart(Parts, skew::MinThreadWork, Threads,
                      [&](std::size_t Part) { Single.Compute(Part); });
    EXPECT_TRUE(Single.EachOnce());
    // Several callers at once, each part of which makes a call of its own.
    std::vector<TPartCounts> Outer;
    std::vector<TPartCounts> Inner;
    for (int Caller = 0; Caller < 4; ++Caller) {
      Outer.emplace_back(Parts);
      Inner.emplace_back(Parts * 8);
    }
    std::vector<std::thread> Callers;
    for (std::size_t Caller = 0; Caller < Outer.size(); ++Caller)
      Callers.emplace_back([&, Caller] {
        skew::ForEachPart(Parts, skew::MinThreadWork, Threads, [&](std::size_t Part) {
          Outer[Caller].Compute(Part);
          skew::ForEachPart(8, skew::MinThreadWork, Threads,
                            [&](std::size_t Piece) { Inner[Caller].Compute(Part * 8 + Piece); });
        });
      });
    for (std::thread& Caller : Callers)
      Caller.join();
    for (std::size_t Caller = 0; Caller < Outer.size(); ++Caller) {
      EXPECT_TRUE(Outer[Caller].EachOnce());
      EXPECT_TRUE(Inner[Caller].EachOnce());
    }
  }
}

TEST(ForEachPart, FailureOfAPartReachesTheCaller)
{
  for (unsigned Threads : {1u, 8u}) {
    SCOPED_TRACE(Threads);
    EXPECT_THROW(skew::ForEachPart(100, skew::MinThreadWork, Threads,
                                   [](std::size_t Part) {
                                     if (Part == 37)
                                       throw std::runtime_error("part failed");
                                   }),
                 std::runtime_error);
    TPartCounts After(100);
    skew::ForEachPart(100, skew::MinThreadWork, Threads,
                      [&](std::size_t Part) { After.Compute(Part); });
    EXPECT_TRUE(After.EachOnce());
  }
}

TEST(FindStepPoints, PlacesAStepWhereItIsAndLeavesOutInkOnTheEdge)
{
  // Grey 200 above row 21, 100 from it on: a step at y = 21.0, 1 above the centre (20.0).
  constexpr int Width = 100;
  constexpr int Height = 40;
  std::vector<std::uint8_t> Pixels(Width * Height, 200);
  std::fill(Pixels.begin() + 21 * Width, Pixels.end(), 100);
  const skew::TGreyView Image{Pixels.data(), Width, Height, Width};
  // Nothing is ink at 50: the step is an edge of the content, darker below.
  const skew::TEdgePoints Points = skew::FindStepPoints(Image, 12, 50);
  EXPECT_TRUE(Points.Bottom.empty());
  ASSERT_GT(Points.Top.size(), 90u);
  for (const skew::TEdgePoint& P : Points.Top)
    EXPECT_NEAR(P.Y, 1.0, 0.01);
  // At 150 the dark half is ink that touches the buffer's edge, as a scanner's border.
  const skew::TEdgePoints Bordered = skew::FindStepPoints(Image, 12, 150);
  EXPECT_TRUE(Bordered.Top.empty() && Bordered.Bottom.empty());
}

} // namespace
