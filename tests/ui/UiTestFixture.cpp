#include "UiTestFixture.h"

#include "AdvOptionsForm.h"
#include "MainForm.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <regex>

namespace {

constexpr const char* FakeToolScript = R"SH(#!/bin/sh
for last; do :; done
echo "unslant $*"
while [ ! -e "$last.go" ]; do sleep 0.02; done
exit "$(cat "$last.go")"
)SH";

constexpr int BatchTimeoutMs = 20000;

} // namespace

void RunWhenModal(QObject& Context, std::function<bool(QWidget&)> Action)
{
  auto* timer = new QTimer(&Context);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, Action = std::move(Action)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
      return;
    timer->stop();
    if (Action(*modal))
      timer->deleteLater();
    else
      timer->start();
  });
  timer->start();
}

void ChooseInFileDialog(QFileDialog& Dialog, const std::filesystem::path& Folder,
                        const QString& Names)
{
  Dialog.setDirectory(QString::fromStdString(Folder.string()));
  Child<QLineEdit>(&Dialog, "fileNameEdit").setText(Names);
  static_cast<QDialog&>(Dialog).accept();
}

TUiTest::TUiTest() :
  FHome("HOME", (FTemp.Path() / "home").string()),
  FConfigHome("XDG_CONFIG_HOME", (FTemp.Path() / "home" / ".config").string())
{
  std::filesystem::create_directories(FTemp.Path() / "home" / ".config");
  std::filesystem::create_directories(FTemp.Path() / "settings");
  Start();
}

TUiTest::~TUiTest()
{
  Shutdown();
  // The file dialogs leave their history to be written later; write it while the temporary home
  // still exists, or it would be made again after the folder is removed.
  QSettings(QSettings::UserScope, QStringLiteral("QtProject")).sync();
}

void TUiTest::Start(std::string_view FileVersion)
{
  FProgram = std::make_unique<TProgram>((FTemp.Path() / "settings" / "").string(), FileVersion);
  FormMain->show();
  if (!QTest::qWaitForWindowExposed(FormMain))
    throw std::runtime_error("main window not shown");
}

void TUiTest::Shutdown()
{
  FProgram.reset();
}

void TUiTest::Restart()
{
  Shutdown();
  Start();
}

std::string TUiTest::IniPath() const
{
  return (FTemp.Path() / "settings" / "unslantgui.ini").string();
}

std::string TUiTest::ReadIni() const
{
  return FTemp.ReadFile("settings/unslantgui.ini");
}

void TUiTest::WriteIni(const std::string& Text) const
{
  FTemp.WriteFile("settings/unslantgui.ini", Text);
}

std::string TUiTest::IniValue(const std::string& Key) const
{
  std::smatch match;
  const std::string text = ReadIni();
  if (std::regex_search(text, match, std::regex("(^|\n)" + Key + "=([^\r\n]*)")))
    return match[2];
  return "<missing>";
}

void TUiTest::UseFakeTool()
{
  const std::filesystem::path tool = FTemp.Path() / "fake-unslant";
  FTemp.WriteFile("fake-unslant", FakeToolScript);
  std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  Child<QCheckBox>(FormAdvOptions, "CheckDefaultExecutable").setChecked(false);
  Child<QLineEdit>(FormAdvOptions, "EdUnslantExePath")
    .setText(QString::fromStdString(tool.string()));
}

std::string TUiTest::InputFile(const std::string& Name) const
{
  return (FTemp.Path() / Name).string();
}

// Written under another name and renamed, so the tool never reads a gate without its code.
void TUiTest::OpenGate(const std::string& InputPath, int ExitCode) const
{
  std::ofstream(InputPath + ".go.part") << ExitCode;
  std::filesystem::rename(InputPath + ".go.part", InputPath + ".go");
}

void TUiTest::SetFileList(const QString& Text)
{
  Child<QPlainTextEdit>(FormMain, "MemoFiles").setPlainText(Text);
}

void TUiTest::Click(QWidget& Button)
{
  // A check box reacts only over its box and caption, which start at its left edge.
  const QPoint spot =
    qobject_cast<QCheckBox*>(&Button) ? QPoint(8, Button.height() / 2) : Button.rect().center();
  QTest::mouseClick(&Button, Qt::LeftButton, Qt::NoModifier, spot);
}

::testing::AssertionResult TUiTest::WaitForBatchEnd() const
{
  const auto& button = Child<QAbstractButton>(FormMain, "BtnFinish");
  if (QTest::qWaitFor([&] { return button.text() == "Back to Input"; }, BatchTimeoutMs))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the batch did not end; the button reads " << button.text().toStdString();
}
