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

#include <array>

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

  FRunner = std::make_unique<TRunner>(*FUi->MemoOutput);
  FRunner->SetOnFinished(
    [this](TRunner& Sender, TFinishReason Reason) { RunnerFinished(Sender, Reason); });
  FRunner->SetOnProgress(
    [this](TRunner& Sender, std::int32_t Index) { RunnerProgress(Sender, Index); });
  FRunner->SetOnRunEnded([this](TRunner& Sender, std::int32_t) { RunnerRunEnded(Sender); });

  setWindowTitle(QStringLiteral("%1 v%2").arg(QString::fromUtf8(ApplicationTitle),
                                              QString::fromStdString(Module->VersionText)));
  FillCombo(FUi->ComboFileFormat, FileFormatTable);
  OptionsToControls(*Module->AppOptions);
  ActUnslantUpdate();
  CentreOnScreen();
}

TFormMain::~TFormMain()
{
  ControlsToOptions(*Module->AppOptions);
}

void TFormMain::ApplyLook()
{
  SetWhiteBackground(this);
  for (QLabel* Heading : {FUi->LabInputFilesTitle, FUi->LabOptionsTitle,
                          FUi->LabUnslantProgressTitle, FUi->LabOutputLogTitle})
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
  const std::array<std::pair<QAbstractButton*, QAction*>, 7> Bindings = {{
    {Form.BtnUnslant, Form.ActUnslant},
    {Form.BtnFinish, Form.ActFinish},
    {Form.BtnAddFiles, Form.ActAddFiles},
    {Form.BtnClear, Form.ActClearFiles},
    {Form.BtnBrowseOutputDir, Form.ActBrowseOutputDir},
    {Form.BtnAdvOptions, Form.ActShowAdvOptions},
    {Form.BtnAbout, Form.ActShowAbout},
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

  // Enabled states follow the controls they depend on as soon as those change.
  connect(Form.MemoFiles, &QPlainTextEdit::textChanged, this, &TFormMain::ActUnslantUpdate);
  connect(Form.CheckDefaultOutputFileOptions, &QCheckBox::toggled, this,
          &TFormMain::ApplicationPropertiesIdle);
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
  FUi->LabProgressTitle->setText(FProgressTitle);
  FUi->LabUnslantProgressTitle->setText(FUnslantProgressTitle);
  FUi->Notebook->setCurrentWidget(FUi->PageOut);
  // The second click of a double click lands on the output page's big button, now "Stop".
  FUnslantClickOpen = true;
  // Draws the output page before the first tool starts. Clicks are held back until the batch
  // runs, so that none reaches "Stop" before there is a batch to stop.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  FRunner->Run(Options);
}

void TFormMain::ActFinishExecute()
{
  if (FRunner->Running()) {
    FUi->ActFinish->setEnabled(false);
    FUi->ActFinish->setText(QString::fromUtf8(StoppingCaption));
    FRunner->Stop();
    ShowStillRunning();
  } else {
    FUi->Notebook->setCurrentWidget(FUi->PageIn);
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
}

void TFormMain::ActShowAboutExecute()
{
  FormAbout->exec();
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

void TFormMain::RunnerProgress(TRunner& Sender, std::int32_t Index)
{
  // One file at a time, the bar counts the file being started; several at once, the ended runs.
  if (Sender.ParallelFiles() == 1)
    FUi->ProgressBar->setValue(Index + 1);
  FUi->LabCurrentFile->setText(FileAndPosition(Module->AppOptions->Files, Index));
  FUi->LabCurrentFile->show();
  FUi->LabProgressTitle->show();
}

void TFormMain::RunnerRunEnded(TRunner& Sender)
{
  if (Sender.ParallelFiles() > 1)
    FUi->ProgressBar->setValue(Sender.EndedCount());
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
}
