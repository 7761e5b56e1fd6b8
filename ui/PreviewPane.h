// SPDX-License-Identifier: MIT
#pragma once

#include "Options.h"
#include "PreviewMaker.h"
#include "ToolReport.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ui {
class TPreviewPane;
}

// A page to preview: Input's page as it is, and after: as the tool straightens it with Options
// (by ForcedAngle when given), or the output Written from it as it is.
struct TPreviewSubject {
  TOptions Options;
  std::string Input;
  std::string Written;
  std::optional<double> ForcedAngle;
  std::int32_t Page = 1;
  // What the batch told of a written page; the line in words says it happened.
  std::optional<TPageResult> Told;
};

// Before and after of one page, side by side when there is room, else one at a time switched by
// a button; a page selector for a file of several pages not yet written, and a line in words
// about the page.
// Previews of a page asked for earlier are never shown for another.
class TPreviewPane : public QWidget {
  Q_OBJECT

public:
  explicit TPreviewPane(QWidget* Parent = nullptr);
  ~TPreviewPane() override;

  // The maker must outlive the pane's use of it.
  void SetMaker(TPreviewMaker* Maker) { FMaker = Maker; }
  void Show(TPreviewSubject Subject);
  // Shows nothing and drops what was asked for.
  void Clear();
  [[nodiscard]] bool Empty() const { return !FSubject; }
  [[nodiscard]] const std::optional<TPreviewSubject>& Subject() const { return FSubject; }
  // The pane's controls, in their Tab order.
  [[nodiscard]] std::vector<QWidget*> Controls() const;

  [[nodiscard]] QSize minimumSizeHint() const override;

protected:
  void resizeEvent(QResizeEvent* Event) override;

private:
  void Request();
  void ShowAfter(const TPreviewResult& Result);
  void ShowBefore(const TPreviewResult& Result);
  void ShowPageCount(const TPreviewResult& Result);
  void ArrangeViews();
  [[nodiscard]] std::int32_t PreviewPixels() const;
  [[nodiscard]] QString Words(const std::optional<TPageResult>& Page, const QString& Error) const;

  std::unique_ptr<Ui::TPreviewPane> FUi;
  TPreviewMaker* FMaker = nullptr;
  std::optional<TPreviewSubject> FSubject;
  std::uint64_t FGeneration = 0; // of the subject shown: results of an earlier one are dropped
  std::int32_t FPixels = 0;      // of the previews asked for
  QTimer FResized;               // asks again for larger previews once resizing has paused
};
