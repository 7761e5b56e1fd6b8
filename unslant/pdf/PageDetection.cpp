// SPDX-License-Identifier: MIT
#include "PageDetection.h"

#include "ImageDecode.h"
#include "PageRender.h"
#include "PdfError.h"
#include "PdfWorkers.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <variant>

namespace unslant::pdf {

namespace {

// Image bytes held at most by pages waiting for the detector, beyond the page being taken:
// memory stays bounded whatever the page count (a colour scan's JPEG is about 1 MB, a grey
// Flate page 1-9 MB).
constexpr std::size_t QueuedBytesBudget = std::size_t{128} << 20;

// Pages queued ahead of the one being taken, per thread: enough to keep every thread busy
// while the pages are taken in order.
constexpr int PagesAheadPerThread = 2;

[[nodiscard]] double RenderDpiFor(const TPageGeometry& Page, const TDetectionOptions& Options)
{
  const double Area = Page.Visible.Width() * Page.Visible.Height(); // in (1/72 inch)^2
  if (!(Area > 0))
    return Options.RenderDpi;
  return std::min(Options.RenderDpi, 72.0 * std::sqrt(static_cast<double>(Options.MaxPixels) / Area));
}

// The image's rows run down the screen where its pixel grid lies a quarter turned.
[[nodiscard]] bool QuarterTurned(const TLinear& Grid)
{
  return std::abs(Grid.YX) > std::abs(Grid.XX);
}

[[nodiscard]] skew::TLineDirection Across(skew::TLineDirection Lines)
{
  return Lines == skew::TLineDirection::Horizontal ? skew::TLineDirection::Vertical
                                                   : skew::TLineDirection::Horizontal;
}

} // namespace

namespace {

[[nodiscard]] TDecodedImage DecodedPage(const TDetectionJob& Job, const TDetectionOptions& Options,
                                        TPageRenderer& Renderer, double Dpi)
{
  // What qpdf's filters or poppler throw on a hostile file is the page's failure like any.
  try {
    if (Job.Kind == TPageKind::Image)
      return DecodeForDetection(Job.Image, {Options.MaxPixels, Options.Reduction});
    return Renderer.Render(Job.Index, Dpi, Options.Reduction);
  } catch (const TPdfError&) {
    throw;
  } catch (const std::exception& Error) {
    throw TPdfError(Error.what());
  }
}

} // namespace

TFoundSkew DetectWithin(const skew::TGreyRows& Reduced, const skew::TSkewSettings& Settings)
{
  return {skew::DetectSkew(Reduced, Settings), std::nullopt};
}

TPageDetection FactsOf(const TDetectionJob& Job)
{
  TPageDetection Result;
  Result.Kind = Job.Kind;
  if (Job.Kind == TPageKind::Image) {
    Result.Codec = Job.Image.Codec;
    Result.Colour = Job.Image.Colour.Kind;
    Result.Bits = Job.Image.Bits;
    Result.ImageWidth = Job.Image.Width;
    Result.ImageHeight = Job.Image.Height;
    Result.XDpi = Job.XDpi;
    Result.YDpi = Job.YDpi;
  }
  return Result;
}

TPageDetection DetectPage(const TDetectionJob& Job, const TDetectionOptions& Options, TPageRenderer& Renderer)
{
  TPageDetection Result = FactsOf(Job);
  if (Job.Kind == TPageKind::Blank)
    return Result;
  if (Job.Kind == TPageKind::Rendered)
    Result.XDpi = Result.YDpi = RenderDpiFor(Job.Geometry, Options);
  const TDecodedImage Decoded = DecodedPage(Job, Options, Renderer, Result.XDpi);
  Result.Width = Decoded.Width;
  Result.Height = Decoded.Height;
  const TFoundSkew Found = Options.Detect(Decoded.Reduced.View(), Options.Settings(Decoded.Width, Decoded.Height));
  Result.Skew = Found.Skew;
  Result.Beyond = Found.Beyond;
  if (Job.Kind == TPageKind::Image) {
    if (Result.Skew.Verdict == skew::TSkewVerdict::Found)
      Result.Skew.Angle = SkewOnScreen(Result.Skew.Angle, Job.Grid);
    if (Result.Beyond)
      Result.Beyond = SkewOnScreen(*Result.Beyond, Job.Grid);
    if (QuarterTurned(Job.Grid))
      Result.Skew.Lines = Across(Result.Skew.Lines);
  }
  return Result;
}

struct TPageDetections::TState {
  using TOutcome = std::variant<TPageDetection, std::exception_ptr>;

  TState(TPdfDocument& Document, TDetectionOptions Options, unsigned Threads) :
    Document(Document),
    Options(std::move(Options)),
    Renderer(Document.Path()),
    Ahead(PagesAheadPerThread * static_cast<int>(Threads)),
    Workers(Threads)
  {
  }

  TPdfDocument& Document;
  TDetectionOptions Options;
  TPageRenderer Renderer;
  int Ahead;
  std::mutex Mutex;
  std::condition_variable Finished;
  std::map<int, TOutcome> Outcomes;
  std::size_t QueuedBytes = 0;
  int Submitted = 0;
  TWorkers Workers; // last: its threads end before the rest goes
};

namespace {

[[nodiscard]] unsigned ThreadsFor(const TDetectionOptions& Options, int Pages)
{
  const unsigned Machine = std::max(1u, std::thread::hardware_concurrency());
  const unsigned Wanted = Options.Threads == 0 ? Machine : Options.Threads;
  return std::clamp(Wanted, 1u, static_cast<unsigned>(std::max(Pages, 1)));
}

// Several pages at once each detect on one thread; a lone page has the detector's threads.
[[nodiscard]] TDetectionOptions PerPage(TDetectionOptions Options, unsigned Threads)
{
  if (Threads > 1)
    Options.Settings = [Settings = std::move(Options.Settings)](int Width, int Height) {
      skew::TSkewSettings One = Settings(Width, Height);
      One.Threads = 1;
      return One;
    };
  return Options;
}

} // namespace

TPageDetections::TPageDetections(TPdfDocument& Document, TDetectionOptions Options)
{
  const unsigned Threads = ThreadsFor(Options, Document.PageCount());
  FState = std::make_unique<TState>(Document, PerPage(std::move(Options), Threads), Threads);
  Fill(0);
}

TPageDetections::~TPageDetections() = default;

void TPageDetections::Fill(int Index)
{
  TState& S = *FState;
  const TDecodeLimits Limits{S.Options.MaxPixels, S.Options.Reduction};
  for (;;) {
    {
      const std::lock_guard Lock(S.Mutex);
      const bool Wanted = S.Submitted <= Index
                          || (S.Submitted - Index < S.Ahead && S.QueuedBytes < QueuedBytesBudget);
      if (S.Submitted >= S.Document.PageCount() || !Wanted)
        return;
    }
    const int Page = S.Submitted++;
    std::shared_ptr<const TDetectionJob> Job;
    try {
      Job = std::make_shared<const TDetectionJob>(S.Document.DetectionJob(Page, Limits));
    } catch (...) {
      const std::lock_guard Lock(S.Mutex);
      S.Outcomes.emplace(Page, std::current_exception());
      continue;
    }
    {
      const std::lock_guard Lock(S.Mutex);
      S.QueuedBytes += Job->Bytes();
    }
    S.Workers.Post([&S, Job] {
      TState::TOutcome Outcome;
      try {
        Outcome = DetectPage(*Job, S.Options, S.Renderer);
      } catch (...) {
        Outcome = std::current_exception();
      }
      const std::lock_guard Lock(S.Mutex);
      S.QueuedBytes -= Job->Bytes();
      S.Outcomes.emplace(Job->Index, std::move(Outcome));
      S.Finished.notify_all();
    });
  }
}

TPageDetection TPageDetections::Take(int Index)
{
  Fill(Index);
  TState& S = *FState;
  TState::TOutcome Outcome;
  {
    std::unique_lock Lock(S.Mutex);
    S.Finished.wait(Lock, [&] { return S.Outcomes.count(Index) != 0; });
    Outcome = std::move(S.Outcomes.at(Index));
    S.Outcomes.erase(Index);
  }
  Fill(Index + 1);
  if (const auto* Failure = std::get_if<std::exception_ptr>(&Outcome))
    std::rethrow_exception(*Failure);
  return std::get<TPageDetection>(Outcome);
}

} // namespace unslant::pdf
