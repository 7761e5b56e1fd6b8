// SPDX-License-Identifier: MIT
#include "MainForm.h"

#include "AboutForm.h"
#include "ActionButton.h"
#include "AdvOptionsForm.h"
#include "AppInfo.h"
#include "ComboEntries.h"
#include "DataModule.h"
#include "Look.h"
#include "Options.h"
#include "PathNames.h"
#include "PreviewMaker.h"
#include "PreviewPane.h"
#include "ReviewList.h"
#include "Runner.h"
#include "ValueText.h"
#include "ui_MainForm.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>

TFormMain* FormMain = nullptr;

namespace {

// Indexed by TFinishReason.
constexpr std::array<const char*, 3> FinishTitles = {
  "Unslanting Finished",
  "Unslanting Stopped",
  "Unslanting Finished with Failures",
};

constexpr const char* StoppingCaption = "Stopping";
constexpr const char* BackToInputCaption = "Back to Input";
constexpr int FileButtonPixelSize = 16;
constexpr int BigButtonPixelSize = 32;
constexpr int CurrentFilePixelSize = 16;
constexpr int LogPixelSize = 12;
// The review list's thumbnails, in device-independent pixels.
constexpr int ThumbnailPixels = 32;

[[nodiscard]] bool IsBlankLine(const QString& Line)
{
  return Trim(Line.toStdString()).empty();
}

// The lines of one paragraph of a memo as the user sees them: Shift+Enter breaks a line without
// starting a new paragraph. Read from the paragraph itself, since the memo's plain text turns
// no-break spaces, which a file name may hold, into blanks.
[[nodiscard]] QStringList BlockLines(const QTextBlock& Block)
{
  return Block.text().split(QChar::LineSeparator);
}

[[nodiscard]] bool IsEnterKey(const QKeyEvent* Event)
{
  const bool Plain = Event->modifiers() == Qt::NoModifier
                     || (Event->modifiers() == Qt::KeypadModifier && Event->key() == Qt::Key_Enter);
  return Plain && (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter);
}

// A file of the batch as the current-file label names it: "scan03.png [3/12]".
[[nodiscard]] QString FileAndPosition(const std::vector<std::string>& Files, std::int32_t Index)
{
  return QStringLiteral("%1 [%2/%3]")
    .arg(QString::fromStdString(ExtractFileName(Files[static_cast<std::size_t>(Index)])),
         QString::number(Index + 1), QString::number(Files.size()));
}

[[nodiscard]] QStringList DraggedFiles(const QMimeData* Data)
{
  QStringList Files;
  for (const QUrl& Url : Data->urls())
    if (Url.isLocalFile())
      Files.append(Url.toLocalFile());
  return Files;
}

} // namespace

TFormMain::TFormMain(QWidget* Parent) :
  QWidget(Parent),
  FUi(std::make_unique<Ui::TFormMain>())
{
  FUi->setupUi(this);
  FFinishCaption = FUi->ActFinish->text();
  FProgressTitle = FUi->LabProgressTitle->text();
  FUnslantProgressTitle = FUi->LabUnslantProgressTitle->text();

  ApplyLook();
  ListenForFileDrops();
  BindActions();
  FitButtonToCaption(FUi->BtnAbout); // once it shows its action's caption
  SetTabOrder();

  FRunner = std::make_unique<TRunner>(*FUi->MemoOutput);
  FRunner->SetOnFinished(
    [this](TRunner& Sender, TFinishReason Reason) { RunnerFinished(Sender, Reason); });
  // The current file is the one whose output the log shows, in list order also several at once.
  FRunner->SetOnTurn(
    [this](TRunner& Sender, std::int32_t Index) { RunnerProgress(Sender, Index); });
  FRunner->SetOnRunEnded(
    [this](TRunner& Sender, std::int32_t Index) { RunnerRunEnded(Sender, Index); });
  FAgainRunner = std::make_unique<TRunner>(*FUi->MemoOutput);
  FAgainRunner->SetOnRunEnded(
    [this](TRunner& Sender, std::int32_t Index) { AgainRunEnded(Sender, Index); });
  FAgainRunner->SetOnFinished([this](TRunner&, TFinishReason) { AgainFinished(); });

  FPreviews = std::make_unique<TPreviewMaker>();
  FUi->PreviewIn->SetMaker(FPreviews.get());
  FUi->PreviewOut->SetMaker(FPreviews.get());
  FReview = std::make_unique<TReviewList>(*FUi->TreeReview, *FUi->ComboReviewFilter);
  FReview->SetOnCurrentChanged([this] { PreviewCurrentRow(false); });
  FUi->PreviewIn->setVisible(FUi->ActShowPreview->isChecked());

  setWindowTitle(QStringLiteral("%1 v%2").arg(QString::fromUtf8(ApplicationTitle),
                                              QString::fromStdString(Module->VersionText)));
  FillCombo(FUi->ComboFileFormat, FileFormatTable);
  OptionsToControls(*Module->AppOptions);
  ActUnslantUpdate();
  SettingsToView(*Module->ViewSettings);
  CentreOnScreen();
}

TFormMain::~TFormMain()
{
  ControlsToOptions(*Module->AppOptions);
  ViewToSettings(*Module->ViewSettings);
  // The panes go with the window's children, after the maker; they must not ask it for more.
  FUi->PreviewIn->SetMaker(nullptr);
  FUi->PreviewOut->SetMaker(nullptr);
}

void TFormMain::ApplyLook()
{
  SetWhiteBackground(this);
  for (QLabel* Heading : {FUi->LabInputFilesTitle, FUi->LabOptionsTitle,
                          FUi->LabUnslantProgressTitle, FUi->LabOutputLogTitle,
                          FUi->LabReviewTitle})
    MakeHeading(Heading);
  SetFontPixelSize(FUi->BtnAddFiles, FileButtonPixelSize);
  SetFontPixelSize(FUi->BtnClear, FileButtonPixelSize);
  SetFontPixelSize(FUi->BtnUnslant, BigButtonPixelSize);
  SetFontPixelSize(FUi->BtnFinish, BigButtonPixelSize);
  SetFontPixelSize(FUi->LabCurrentFile, CurrentFilePixelSize, true);
  QFont LogFont(QStringLiteral("Courier New"));
  LogFont.setStyleHint(QFont::Monospace);
  LogFont.setPixelSize(LogPixelSize);
  FUi->MemoOutput->setFont(LogFont);
  // The summary's scroll area shows the page's white through it.
  FUi->ScrollPageSummary->viewport()->setAutoFillBackground(false);
  FUi->LabPageSummary->setAutoFillBackground(false);
  // Both stay in place while hidden, so the page does not jump when a batch starts.
  for (QWidget* Label : std::array<QWidget*, 2>{FUi->LabProgressTitle, FUi->LabCurrentFile}) {
    QSizePolicy Policy = Label->sizePolicy();
    Policy.setRetainSizeWhenHidden(true);
    Label->setSizePolicy(Policy);
  }
}

// Files dropped anywhere on the window are listed, also over controls that take text drops.
void TFormMain::ListenForFileDrops()
{
  for (QWidget* Child : findChildren<QWidget*>())
    if (Child->acceptDrops())
      Child->installEventFilter(this);
}

void TFormMain::BindActions()
{
  const Ui::TFormMain& Form = *FUi;
  const std::array<std::pair<QAbstractButton*, QAction*>, 9> Bindings = {{
    {Form.BtnUnslant, Form.ActUnslant},
    {Form.BtnFinish, Form.ActFinish},
    {Form.BtnAddFiles, Form.ActAddFiles},
    {Form.BtnClear, Form.ActClearFiles},
    {Form.BtnBrowseOutputDir, Form.ActBrowseOutputDir},
    {Form.BtnAdvOptions, Form.ActShowAdvOptions},
    {Form.BtnAbout, Form.ActShowAbout},
    {Form.BtnShowPreview, Form.ActShowPreview},
    {Form.BtnStraightenAgain, Form.ActStraightenAgain},
  }};
  for (const auto& [Button, Action] : Bindings)
    BindButtonToAction(Button, Action);
  Form.BtnFinish->installEventFilter(this);

  connect(Form.ActUnslant, &QAction::triggered, this, &TFormMain::ActUnslantExecute);
  connect(Form.ActFinish, &QAction::triggered, this, &TFormMain::ActFinishExecute);
  connect(Form.ActAddFiles, &QAction::triggered, this, &TFormMain::ActAddFilesExecute);
  connect(Form.ActClearFiles, &QAction::triggered, this, &TFormMain::ActClearFilesExecute);
  connect(Form.ActBrowseOutputDir, &QAction::triggered, this,
          &TFormMain::ActBrowseOutputDirExecute);
  connect(Form.ActShowAdvOptions, &QAction::triggered, this, &TFormMain::ActShowAdvOptionsExecute);
  connect(Form.ActShowAbout, &QAction::triggered, this, &TFormMain::ActShowAboutExecute);
  connect(Form.ActShowPreview, &QAction::triggered, this, &TFormMain::ActShowPreviewExecute);
  connect(Form.ActStraightenAgain, &QAction::triggered, this,
          &TFormMain::ActStraightenAgainExecute);

  // The preview follows the line at the text cursor, and the second pass's controls.
  connect(Form.MemoFiles, &QPlainTextEdit::cursorPositionChanged, this,
          &TFormMain::PreviewPathAtCursor);
  connect(Form.SpinEditAgainAngle, &QDoubleSpinBox::valueChanged, this, [this] {
    FUi->RadioAgainAngle->setChecked(true);
    PreviewCurrentRow(true);
  });
  connect(Form.SpinEditAgainMaxAngle, &QDoubleSpinBox::valueChanged, this, [this] {
    FUi->RadioAgainMaxAngle->setChecked(true);
    PreviewCurrentRow(true);
  });

  // Enabled states follow the controls they depend on as soon as those change.
  connect(Form.MemoFiles, &QPlainTextEdit::textChanged, this, &TFormMain::ActUnslantUpdate);
  connect(Form.CheckDefaultOutputFileOptions, &QCheckBox::toggled, this,
          &TFormMain::ApplicationPropertiesIdle);
}

// The new controls come after those of each page that were there before them.
void TFormMain::SetTabOrder()
{
  const Ui::TFormMain& Form = *FUi;
  std::vector<QWidget*> InputChain = {Form.BtnUnslant, Form.BtnShowPreview};
  for (QWidget* Control : Form.PreviewIn->Controls())
    InputChain.push_back(Control);
  std::vector<QWidget*> OutputChain = {Form.MemoOutput, Form.ComboReviewFilter, Form.TreeReview};
  for (QWidget* Control : Form.PreviewOut->Controls())
    OutputChain.push_back(Control);
  OutputChain.insert(OutputChain.end(),
                     {Form.RadioAgainAngle, Form.SpinEditAgainAngle, Form.RadioAgainMaxAngle,
                      Form.SpinEditAgainMaxAngle, Form.BtnStraightenAgain, Form.BtnFinish});
  for (const auto* Chain : {&InputChain, &OutputChain})
    for (std::size_t I = 1; I < Chain->size(); ++I)
      setTabOrder((*Chain)[I - 1], (*Chain)[I]);
}

void TFormMain::SettingsToView(const TViewSettings& Settings)
{
  if (Settings.Width > 0 && Settings.Height > 0)
    resize(Settings.Width, Settings.Height);
  FollowWindowShape();
  FUi->ActShowPreview->setChecked(Settings.PreviewShown);
  FUi->PreviewIn->setVisible(Settings.PreviewShown);
  if (Settings.Maximized)
    setWindowState(windowState() | Qt::WindowMaximized);
}

// Once the window has its size on the screen, so that each part gets the size it had.
void TFormMain::RestoreSplitters(const TViewSettings& Settings)
{
  const auto ToList = [](const std::vector<std::int32_t>& Sizes) {
    return QList<int>(Sizes.begin(), Sizes.end());
  };
  const std::array<std::pair<QSplitter*, const std::vector<std::int32_t>*>, 3> Splitters = {{
    {FUi->SplitterFiles, &Settings.FilesSplitter},
    {FUi->SplitterOutput, &Settings.OutputSplitter},
    {FUi->SplitterReview, &Settings.ReviewSplitter},
  }};
  for (const auto& [Splitter, Sizes] : Splitters)
    if (Sizes->size() == static_cast<std::size_t>(Splitter->count()))
      Splitter->setSizes(ToList(*Sizes));
}

void TFormMain::showEvent(QShowEvent* Event)
{
  QWidget::showEvent(Event);
  if (!std::exchange(FShownBefore, true))
    RestoreSplitters(*Module->ViewSettings);
}

void TFormMain::ViewToSettings(TViewSettings& Settings) const
{
  const QSize Normal = isMaximized() ? normalGeometry().size() : size();
  Settings.Width = Normal.width();
  Settings.Height = Normal.height();
  Settings.Maximized = isMaximized();
  const auto ToVector = [](const QList<int>& Sizes) {
    return std::vector<std::int32_t>(Sizes.begin(), Sizes.end());
  };
  Settings.FilesSplitter = ToVector(FUi->SplitterFiles->sizes());
  Settings.OutputSplitter = ToVector(FUi->SplitterOutput->sizes());
  Settings.ReviewSplitter = ToVector(FUi->SplitterReview->sizes());
  Settings.PreviewShown = FUi->ActShowPreview->isChecked();
}

void TFormMain::resizeEvent(QResizeEvent* Event)
{
  QWidget::resizeEvent(Event);
  FollowWindowShape();
}

void TFormMain::FollowWindowShape()
{
  const Qt::Orientation Shape = width() > height() ? Qt::Horizontal : Qt::Vertical;
  for (QSplitter* Splitter : {FUi->SplitterFiles, FUi->SplitterOutput})
    if (Splitter->orientation() != Shape) {
      Splitter->setOrientation(Shape);
      // Sizes along the other direction mean nothing now: half and half.
      Splitter->setSizes(QList<int>(Splitter->count(), 1));
    }
}

// The first start places the window in the middle of the screen's work area, and never larger.
void TFormMain::CentreOnScreen()
{
  const QRect Area = screen()->availableGeometry();
  resize(size().boundedTo(Area.size()));
  move(Area.center() - rect().center());
}

void TFormMain::OptionsToControls(const TOptions& Options)
{
  FUi->CheckDefaultOutputFileOptions->setChecked(Options.DefaultOutputFileOptions);
  // setText leaves the caret after the last character, so the end of a long path is in view.
  FUi->EdDirOutput->setText(QString::fromStdString(Options.OutputFolder));
  FUi->ComboFileFormat->setCurrentIndex(static_cast<int>(Options.OutputFileFormat));
  // QColor(QRgb) ignores the alpha byte: the button always holds an opaque colour.
  FUi->ColorBtnBackground->SetColor(QColor(static_cast<QRgb>(Options.BackgroundColor)));
  ApplicationPropertiesIdle();
}

void TFormMain::ControlsToOptions(TOptions& Options) const
{
  Options.Files.clear();
  for (QTextBlock Block = FUi->MemoFiles->document()->firstBlock(); Block.isValid();
       Block = Block.next())
    for (const QString& Line : BlockLines(Block)) {
      const std::string Utf8 = Line.toStdString();
      if (const std::string_view Path = Trim(Utf8); !Path.empty())
        Options.Files.emplace_back(Path);
    }
  OutputControlsToOptions(Options);
}

void TFormMain::OutputControlsToOptions(TOptions& Options) const
{
  Options.DefaultOutputFileOptions = FUi->CheckDefaultOutputFileOptions->isChecked();
  Options.OutputFolder = FUi->EdDirOutput->text().toStdString();
  Options.OutputFileFormat = SelectedValue<TFileFormat>(FUi->ComboFileFormat);
  Options.BackgroundColor = 0xFF000000u | (FUi->ColorBtnBackground->Color().rgb() & 0x00FFFFFFu);
}

// Only the first line counts: a list that starts with a blank line cannot be run.
void TFormMain::ActUnslantUpdate()
{
  FUi->ActUnslant->setEnabled(
    !IsBlankLine(BlockLines(FUi->MemoFiles->document()->firstBlock()).constFirst()));
}

// Named after the idle handler it stands in for; it runs whenever the check box changes.
void TFormMain::ApplicationPropertiesIdle()
{
  const bool Custom = !FUi->CheckDefaultOutputFileOptions->isChecked();
  FUi->ActBrowseOutputDir->setEnabled(Custom);
  FUi->EdDirOutput->setEnabled(FUi->ActBrowseOutputDir->isEnabled());
  FUi->ComboFileFormat->setEnabled(Custom);
  FUi->LabOptOutputFolder->setEnabled(Custom);
  FUi->LabOptFileFormat->setEnabled(Custom);
}

void TFormMain::ActUnslantExecute()
{
  TOptions& Options = *Module->AppOptions;
  ControlsToOptions(Options);
  FormAdvOptions->ControlsToOptions(Options);
  FUi->ActFinish->setText(FFinishCaption);
  FUi->MemoOutput->clear();
  FUi->ProgressBar->setRange(0, static_cast<int>(Options.Files.size()));
  FUi->ProgressBar->setValue(0);
  FUi->LabCurrentFile->hide();
  FUi->LabProgressTitle->hide();
  FUi->ScrollPageSummary->hide();
  FUi->LabProgressTitle->setText(FProgressTitle);
  FUi->LabUnslantProgressTitle->setText(FUnslantProgressTitle);
  // No preview work while the batch runs, unless a page is asked for on the output page.
  FUi->PreviewIn->Clear();
  FUi->PreviewOut->Clear();
  FReview->Clear();
  FPreviews->DropThumbnails();
  FPreviews->SetThumbnailsPaused(true);
  FUi->ActStraightenAgain->setEnabled(false);
  FUi->Notebook->setCurrentWidget(FUi->PageOut);
  // The second click of a double click lands on the output page's big button, now "Stop".
  FUnslantClickOpen = true;
  // Draws the output page before the first tool starts. Clicks are held back until the batch
  // runs, so that none reaches "Stop" before there is a batch to stop.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // The outputs are named before the first file starts, so that no two files write one.
  const std::vector<std::string> Outputs = Options.GetOutputFileNames();
  FOutcomes.clear();
  for (std::size_t I = 0; I < Outputs.size(); ++I)
    FOutcomes.push_back({Options.Files[I], Outputs[I], {}});
  FRunner->Run(Options, Outputs, TToolRequest());
}

void TFormMain::ActFinishExecute()
{
  if (FRunner->Running()) {
    FUi->ActFinish->setEnabled(false);
    FUi->ActFinish->setText(QString::fromUtf8(StoppingCaption));
    FRunner->Stop();
    ShowStillRunning();
  } else {
    FUi->PreviewOut->Clear();
    FPreviews->DropThumbnails();
    FUi->Notebook->setCurrentWidget(FUi->PageIn);
    PreviewPathAtCursor();
  }
}

void TFormMain::ActAddFilesExecute()
{
  QFileDialog& Dialog = *Module->OpenDialogMulti;
  Dialog.setWindowTitle(QStringLiteral("Select Picture Files"));
  if (Dialog.exec() == QDialog::Accepted)
    AppendFileLines(Dialog.selectedFiles());
}

void TFormMain::ActClearFilesExecute()
{
  FUi->MemoFiles->clear();
}

void TFormMain::ActBrowseOutputDirExecute()
{
  QFileDialog& Dialog = *Module->SelectDirectoryDialog;
  if (Dialog.exec() == QDialog::Accepted && !Dialog.selectedFiles().isEmpty())
    FUi->EdDirOutput->setText(Dialog.selectedFiles().constFirst());
}

void TFormMain::ActShowAdvOptionsExecute()
{
  FormAdvOptions->exec();
  // The preview follows the options as they are now.
  PreviewPathAtCursor();
}

void TFormMain::ActShowAboutExecute()
{
  FormAbout->exec();
}

void TFormMain::ActShowPreviewExecute()
{
  const bool Shown = FUi->ActShowPreview->isChecked();
  FUi->PreviewIn->setVisible(Shown);
  if (Shown)
    PreviewPathAtCursor();
  else
    FUi->PreviewIn->Clear();
}

TOptions TFormMain::CurrentOptions() const
{
  TOptions Options = *Module->AppOptions;
  Options.Files.clear();
  OutputControlsToOptions(Options);
  FormAdvOptions->ControlsToOptions(Options);
  return Options;
}

std::string TFormMain::PathAtCursor() const
{
  const QTextCursor Cursor = FUi->MemoFiles->textCursor();
  const QString Text = Cursor.block().text();
  // A line of the paragraph ends at a line separator (Shift+Enter).
  const qsizetype Start = Text.lastIndexOf(QChar::LineSeparator, Cursor.positionInBlock() - 1) + 1;
  qsizetype End = Text.indexOf(QChar::LineSeparator, Cursor.positionInBlock());
  if (End < 0)
    End = Text.size();
  const std::string Line = Text.mid(Start, End - Start).toStdString();
  return std::string(Trim(Line));
}

// Only while the preview is shown on the input page; a batch does not wait for previews.
void TFormMain::PreviewPathAtCursor()
{
  if (!FUi->ActShowPreview->isChecked() || FUi->Notebook->currentWidget() != FUi->PageIn)
    return;
  const std::string Path = PathAtCursor();
  if (Path.empty()) {
    FUi->PreviewIn->Clear();
    return;
  }
  TPreviewSubject Subject;
  Subject.Options = CurrentOptions();
  Subject.Input = Path;
  const auto& Shown = FUi->PreviewIn->Subject();
  if (Shown && Shown->Input == Subject.Input && Shown->Options == Subject.Options)
    return;
  FUi->PreviewIn->Show(std::move(Subject));
}

void TFormMain::PreviewCurrentRow(bool AsAgain)
{
  const std::optional<TReviewRow> Row = FReview->CurrentRow();
  if (!Row) {
    FUi->PreviewOut->Clear();
    return;
  }
  if (AsAgain) {
    FUi->PreviewOut->Show(AgainSubject(*Row));
    return;
  }
  // The second pass starts from the page's own skew.
  {
    const QSignalBlocker Quiet(FUi->SpinEditAgainAngle);
    FUi->SpinEditAgainAngle->setValue(Row->Page.Skew.value_or(0.0));
  }
  const TFileOutcome& File = FOutcomes[static_cast<std::size_t>(Row->FileIndex)];
  TPreviewSubject Subject;
  Subject.Options = *Module->AppOptions;
  Subject.Input = File.Input;
  // A file that failed has no output; the preview tells why the tool fails it.
  if (Row->Page.Verdict != TPageVerdict::Failed)
    Subject.Written = File.Output;
  Subject.Page = Row->Page.Page;
  Subject.Told = Row->Page;
  FUi->PreviewOut->Show(std::move(Subject));
}

// The row's page as the second pass would write it with the controls' angle.
TPreviewSubject TFormMain::AgainSubject(const TReviewRow& Row) const
{
  TPreviewSubject Subject;
  Subject.Options = *Module->AppOptions;
  Subject.Input = FOutcomes[static_cast<std::size_t>(Row.FileIndex)].Input;
  Subject.Page = Row.Page.Page;
  if (FUi->RadioAgainAngle->isChecked())
    Subject.ForcedAngle = FUi->SpinEditAgainAngle->value();
  else
    Subject.Options.MaxAngle = FUi->SpinEditAgainMaxAngle->value();
  return Subject;
}

void TFormMain::AskThumbnails(const std::vector<std::int32_t>& FileIndexes)
{
  const auto Pixels = static_cast<std::int32_t>(std::ceil(ThumbnailPixels * devicePixelRatioF()));
  TOptions Plain = *Module->AppOptions;
  Plain.ForcedOutputFormat = TForcedOutputFormat::fofNone;
  for (const std::int32_t Index : FileIndexes) {
    const TFileOutcome& File = FOutcomes[static_cast<std::size_t>(Index)];
    for (const TPageResult& Page : File.Pages) {
      if (Page.Verdict == TPageVerdict::Failed)
        continue;
      TPreviewJob Job{Plain, File.Output, {0.0, std::max(Pixels, MinPreviewPixels), Page.Page}};
      FPreviews->AddThumbnail(std::move(Job), [this, Index, Number = Page.Page](
                                                const TPreviewResult& Result) {
        // Drawn at the screen's pixels, not enlarged from the design's.
        QImage Thumbnail = Result.Image;
        Thumbnail.setDevicePixelRatio(devicePixelRatioF());
        FReview->SetThumbnail(Index, Number, Thumbnail);
      });
    }
  }
}

// Straightens the selected rows' files once more into their outputs: by the angle given, or
// detected up to the max. angle given. The other outputs stay as they are.
void TFormMain::ActStraightenAgainExecute()
{
  if (FRunner->Running() || FAgainRunner->Running())
    return;
  FAgainFiles.clear();
  for (const TReviewRow& Row : FReview->SelectedRows())
    if (FAgainFiles.empty() || FAgainFiles.back() != Row.FileIndex)
      FAgainFiles.push_back(Row.FileIndex);
  if (FAgainFiles.empty())
    return;
  FAgainOptions = std::make_unique<TOptions>(*Module->AppOptions);
  FAgainOptions->Files.clear();
  std::vector<std::string> Outputs;
  for (const std::int32_t Index : FAgainFiles) {
    const TFileOutcome& File = FOutcomes[static_cast<std::size_t>(Index)];
    FAgainOptions->Files.push_back(File.Input);
    Outputs.push_back(File.Output);
  }
  TToolRequest Request;
  if (FUi->RadioAgainAngle->isChecked())
    Request.ForcedAngle = FUi->SpinEditAgainAngle->value();
  else
    FAgainOptions->MaxAngle = FUi->SpinEditAgainMaxAngle->value();
  FUi->ActStraightenAgain->setEnabled(false);
  FUi->ActFinish->setEnabled(false);
  FPreviews->DropThumbnails();
  FAgainRunner->Run(*FAgainOptions, Outputs, Request);
}

void TFormMain::AgainRunEnded(TRunner& Sender, std::int32_t Index)
{
  const std::int32_t File = FAgainFiles[static_cast<std::size_t>(Index)];
  std::vector<TPageResult> Pages = OutcomePages(Sender.Reports()[static_cast<std::size_t>(Index)]);
  // A tool that tells no verdicts leaves the rows as they were.
  if (!Pages.empty()) {
    FOutcomes[static_cast<std::size_t>(File)].Pages = std::move(Pages);
    FReview->SetFile(File, FOutcomes[static_cast<std::size_t>(File)]);
  }
}

void TFormMain::AgainFinished()
{
  FUi->ActStraightenAgain->setEnabled(true);
  FUi->ActFinish->setEnabled(true);
  ShowPageSummary();
  AskThumbnails(FAgainFiles);
  PreviewCurrentRow(false);
}

void TFormMain::ShowPageSummary()
{
  FUi->LabPageSummary->setText(PageSummaryText(FOutcomes));
  FUi->ScrollPageSummary->setVisible(!FUi->LabPageSummary->text().isEmpty());
  FUi->ScrollPageSummary->updateGeometry();
}

void TFormMain::keyPressEvent(QKeyEvent* Event)
{
  // Enter that no control used presses the focused button, else the default button "Add files...".
  if (IsEnterKey(Event)) {
    auto* Button = qobject_cast<QPushButton*>(focusWidget());
    if (!Button)
      Button = FUi->BtnAddFiles;
    if (Button->isVisible() && Button->isEnabled()) {
      Button->click();
      return;
    }
  }
  QWidget::keyPressEvent(Event);
}

void TFormMain::dragEnterEvent(QDragEnterEvent* Event)
{
  HandleFileDrag(Event);
}

void TFormMain::dragMoveEvent(QDragMoveEvent* Event)
{
  HandleFileDrag(Event);
}

void TFormMain::dropEvent(QDropEvent* Event)
{
  HandleFileDrag(Event);
}

bool TFormMain::eventFilter(QObject* Watched, QEvent* Event)
{
  if (Watched == FUi->BtnFinish && DropUnslantSecondClick(Event))
    return true;
  switch (Event->type()) {
  case QEvent::DragEnter:
  case QEvent::DragMove:
  case QEvent::Drop:
    if (HandleFileDrag(static_cast<QDropEvent*>(Event)))
      return true;
    break;
  default:
    break;
  }
  return QWidget::eventFilter(Watched, Event);
}

// Qt marks the second press of a double click, whichever widget it reaches; the press that
// began the double click was the one on "Unslant!" unless a press on the big button came since.
bool TFormMain::DropUnslantSecondClick(const QEvent* Event)
{
  if (Event->type() != QEvent::MouseButtonPress && Event->type() != QEvent::MouseButtonDblClick)
    return false;
  const bool SecondPress =
    Event->type() == QEvent::MouseButtonDblClick
    || static_cast<const QMouseEvent*>(Event)->flags().testFlag(Qt::MouseEventCreatedDoubleClick);
  if (!SecondPress)
    FUnslantClickOpen = false;
  return SecondPress && FUnslantClickOpen;
}

bool TFormMain::HandleFileDrag(QDropEvent* Event)
{
  const QStringList Files = DraggedFiles(Event->mimeData());
  if (Files.isEmpty())
    return false;
  Event->acceptProposedAction();
  if (Event->type() == QEvent::Drop)
    FormDropFiles(Files);
  return true;
}

// Works on either page: a running batch keeps the list it started with.
void TFormMain::FormDropFiles(const QStringList& FileNames)
{
  AppendFileLines(FileNames);
}

// Each path becomes a line of its own at the end; a last line that is still empty takes the first.
void TFormMain::AppendFileLines(const QStringList& FileNames)
{
  if (FileNames.isEmpty())
    return;
  QTextCursor Cursor(FUi->MemoFiles->document());
  Cursor.beginEditBlock();
  Cursor.movePosition(QTextCursor::End);
  if (!Cursor.block().text().isEmpty())
    Cursor.insertBlock();
  Cursor.insertText(FileNames.join(QLatin1Char('\n')));
  Cursor.endEditBlock();
}

void TFormMain::ShowStillRunning()
{
  QStringList Running;
  for (const std::int32_t Index : FRunner->RunningIndexes())
    Running << FileAndPosition(Module->AppOptions->Files, Index);
  FUi->LabStillRunning->setText(QStringLiteral("Still running: %1").arg(Running.join(", ")));
  FUi->LabStillRunning->setVisible(!Running.isEmpty());
}

void TFormMain::RunnerProgress(TRunner&, std::int32_t Index)
{
  FUi->ProgressBar->setValue(Index + 1);
  FUi->LabCurrentFile->setText(FileAndPosition(Module->AppOptions->Files, Index));
  FUi->LabCurrentFile->show();
  FUi->LabProgressTitle->show();
}

void TFormMain::RunnerRunEnded(TRunner& Sender, std::int32_t Index)
{
  const auto File = static_cast<std::size_t>(Index);
  FOutcomes[File].Pages = OutcomePages(Sender.Reports()[File]);
  FReview->SetFile(Index, FOutcomes[File]);
  if (Sender.StopRequested())
    ShowStillRunning();
}

void TFormMain::RunnerFinished(TRunner& Sender, TFinishReason Reason)
{
  FUi->LabCurrentFile->hide();
  FUi->LabStillRunning->hide();
  FUi->ActFinish->setEnabled(true);
  FUi->ActFinish->setText(QString::fromUtf8(BackToInputCaption));
  FUi->LabUnslantProgressTitle->setText(
    QString::fromUtf8(FinishTitles[static_cast<std::size_t>(Reason)]));
  QString Summary = QStringLiteral("%1 files processed").arg(Sender.CurrentIndex());
  if (Sender.FailedCount() > 0)
    Summary += QStringLiteral(", %1 failed").arg(Sender.FailedCount());
  FUi->LabProgressTitle->setText(Summary);
  ShowPageSummary();
  FUi->ActStraightenAgain->setEnabled(true);
  std::vector<std::int32_t> Ended;
  for (std::size_t I = 0; I < FOutcomes.size(); ++I)
    if (!FOutcomes[I].Pages.empty())
      Ended.push_back(static_cast<std::int32_t>(I));
  AskThumbnails(Ended);
  FPreviews->SetThumbnailsPaused(false);
}
