// SPDX-License-Identifier: MIT
#include "PreviewPane.h"

#include "ReviewTexts.h"
#include "ui_PreviewPane.h"

#include <QResizeEvent>

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Previews come in sizes of powers of two, so that a pane resized a little needs none anew; the
// largest is read and drawn in a few milliseconds.
constexpr std::int32_t SmallestPreview = 256;
constexpr std::int32_t LargestPreview = 2048;
constexpr int ResizePauseMs = 200;
// Both views side by side once the pane is at least this much wider than high.
constexpr double SideBySideRatio = 1.2;

// The same page as it is: no turn, no forced pixel format.
[[nodiscard]] TToolRequest AsItIs(std::int32_t Pixels, std::int32_t Page)
{
  return {0.0, Pixels, Page};
}

[[nodiscard]] TOptions WithoutForcedFormat(TOptions Options)
{
  Options.ForcedOutputFormat = TForcedOutputFormat::fofNone;
  return Options;
}

} // namespace

TPreviewPane::TPreviewPane(QWidget* Parent) :
  QWidget(Parent),
  FUi(std::make_unique<Ui::TPreviewPane>())
{
  FUi->setupUi(this);
  FUi->ViewBefore->SetCaption(QString::fromUtf8(PreviewBeforeCaption));
  FUi->ViewAfter->SetCaption(QString::fromUtf8(PreviewAfterCaption));
  FResized.setSingleShot(true);
  FResized.setInterval(ResizePauseMs);
  connect(&FResized, &QTimer::timeout, this, [this] {
    if (FSubject && PreviewPixels() > FPixels)
      Request();
  });
  connect(FUi->BtnPreviewBefore, &QPushButton::toggled, this, &TPreviewPane::ArrangeViews);
  connect(FUi->SpinPreviewPage, &QSpinBox::valueChanged, this, [this](int Page) {
    if (FSubject && FSubject->Page != Page) {
      FSubject->Page = Page;
      Request();
    }
  });
  Clear();
}

TPreviewPane::~TPreviewPane() = default;

QSize TPreviewPane::minimumSizeHint() const
{
  return QWidget::minimumSizeHint().boundedTo(QSize(160, 160));
}

std::vector<QWidget*> TPreviewPane::Controls() const
{
  return {FUi->BtnPreviewBefore, FUi->SpinPreviewPage};
}

void TPreviewPane::Show(TPreviewSubject Subject)
{
  const bool SamePage = FSubject && FSubject->Input == Subject.Input;
  FSubject = std::move(Subject);
  if (!SamePage) {
    const QSignalBlocker Quiet(FUi->SpinPreviewPage);
    FUi->SpinPreviewPage->setValue(FSubject->Page);
  }
  Request();
}

void TPreviewPane::Clear()
{
  FSubject.reset();
  ++FGeneration;
  if (FMaker)
    FMaker->Cancel();
  FUi->ViewBefore->SetImage({});
  FUi->ViewAfter->SetImage({});
  FUi->LabPreviewWords->clear();
  FUi->LabPreviewPage->hide();
  FUi->SpinPreviewPage->hide();
  ArrangeViews();
}

void TPreviewPane::Request()
{
  if (!FMaker || !FSubject)
    return;
  const std::uint64_t Generation = ++FGeneration;
  FPixels = PreviewPixels();
  FUi->LabPreviewWords->setText(QString::fromUtf8(PreviewWaiting));
  const TPreviewSubject& S = *FSubject;
  const TOptions Plain = WithoutForcedFormat(S.Options);
  TPreviewJob After = S.Written.empty()
                        ? TPreviewJob{S.Options, S.Input, {S.ForcedAngle, FPixels, S.Page}}
                        : TPreviewJob{Plain, S.Written, AsItIs(FPixels, S.Page)};
  TPreviewJob Before{Plain, S.Input, AsItIs(FPixels, S.Page)};
  // A result for a subject shown before this one is never shown.
  FMaker->Ask({{std::move(After),
                [this, Generation](const TPreviewResult& Result) {
                  if (Generation == FGeneration)
                    ShowAfter(Result);
                }},
               {std::move(Before), [this, Generation](const TPreviewResult& Result) {
                  if (Generation == FGeneration)
                    ShowBefore(Result);
                }}});
}

void TPreviewPane::ShowAfter(const TPreviewResult& Result)
{
  FUi->ViewAfter->SetImage(Result.Image);
  FUi->LabPreviewWords->setText(Words(FSubject->Told ? FSubject->Told : Result.Page, Result.Error));
}

void TPreviewPane::ShowBefore(const TPreviewResult& Result)
{
  FUi->ViewBefore->SetImage(Result.Image);
  ShowPageCount(Result);
}

// The tool tells how many pages the file has in its report of one. A page written is chosen by
// its own row of the review list, which knows what the batch did with it.
void TPreviewPane::ShowPageCount(const TPreviewResult& Result)
{
  const std::int32_t Count = Result.Page && FSubject->Written.empty() ? Result.Page->PageCount : 1;
  const QSignalBlocker Quiet(FUi->SpinPreviewPage);
  FUi->SpinPreviewPage->setMaximum(std::max(Count, FSubject->Page));
  FUi->LabPreviewPage->setVisible(Count > 1);
  FUi->SpinPreviewPage->setVisible(Count > 1);
}

QString TPreviewPane::Words(const std::optional<TPageResult>& Page, const QString& Error) const
{
  const TPageVerdict Verdict = !Error.isEmpty() || !Page ? TPageVerdict::Failed : Page->Verdict;
  const TVerdictWords& Texts = VerdictWords[static_cast<std::size_t>(Verdict)];
  const double Skew = Page && Page->Skew ? *Page->Skew : 0.0;
  return QString::fromUtf8(FSubject->Told ? Texts.Past : Texts.Future)
    .replace(QStringLiteral("{skew}"), QString::number(std::abs(Skew), 'f', 2))
    .replace(QStringLiteral("{turn}"),
             QString::fromUtf8(Skew > 0 ? TurnClockwise : TurnCounterClockwise))
    .replace(QStringLiteral("{max}"), QString::number(FSubject->Options.MaxAngle, 'g', 4))
    .replace(QStringLiteral("{error}"), Error);
}

void TPreviewPane::resizeEvent(QResizeEvent* Event)
{
  QWidget::resizeEvent(Event);
  ArrangeViews();
  FResized.start();
}

void TPreviewPane::ArrangeViews()
{
  const bool SideBySide = width() >= SideBySideRatio * height();
  const bool Before = FUi->BtnPreviewBefore->isChecked();
  FUi->BtnPreviewBefore->setVisible(!SideBySide);
  FUi->ViewBefore->setVisible(SideBySide || Before);
  FUi->ViewAfter->setVisible(SideBySide || !Before);
}

// The longest side the views can show, in device pixels, rounded up to a power of two.
std::int32_t TPreviewPane::PreviewPixels() const
{
  const QSize View = FUi->ViewAfter->size().expandedTo(FUi->ViewBefore->size());
  const auto Longest =
    static_cast<std::uint32_t>(std::ceil(std::max(View.width(), View.height()) * devicePixelRatioF()));
  const auto Pixels = static_cast<std::int32_t>(std::bit_ceil(std::max<std::uint32_t>(Longest, 1)));
  return std::clamp(Pixels, SmallestPreview, std::min(LargestPreview, MaxPreviewPixels));
}
