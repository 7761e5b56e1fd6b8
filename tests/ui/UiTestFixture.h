// SPDX-License-Identifier: MIT
#pragma once

#include "Program.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QObject>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <ostream>
#include <memory>
#include <stdexcept>
#include <string>

class TOptions;

// Failure messages show texts, not their bytes.
inline void PrintTo(const QString& Text, std::ostream* Stream)
{
  *Stream << '"' << Text.toStdString() << '"';
}

// The named child of a window; a missing one fails the test.
template <typename T>
T& Child(const QWidget* Window, const char* Name)
{
  T* Child = Window->findChild<T*>(QString::fromUtf8(Name));
  if (!Child)
    throw std::runtime_error(std::string("no child ") + Name);
  return *Child;
}

// Waits until every process this program started has ended, at most TimeoutMs; kills those still
// running then and returns false.
[[nodiscard]] bool WaitForChildProcessesToEnd(int TimeoutMs);

// How many processes this program started are running now.
[[nodiscard]] std::size_t RunningChildProcessCount();

// Polls from the event loop until Action takes the active modal window (returns true).
void RunWhenModal(QObject& Context, std::function<bool(QWidget&)> Action);

// Runs Action on the next modal window of type T to open, from inside that window's event loop, so
// that a test can answer a dialog which its click opens.
template <typename T>
void WhenModal(QObject& Context, std::function<void(T&)> Action)
{
  RunWhenModal(Context, [Action = std::move(Action)](QWidget& Modal) {
    T* Dialog = qobject_cast<T*>(&Modal);
    if (Dialog)
      Action(*Dialog);
    return Dialog != nullptr;
  });
}

// Types Names (one name, or several each in double quotes) into the file dialog, as found in
// Folder, and confirms them.
void ChooseInFileDialog(QFileDialog& Dialog, const std::filesystem::path& Folder,
                        const QString& Names);

// A script in Folder that plays the tool: it prints "unslant" and its arguments, waits until the
// gate of its input file is opened (OpenGate), prints the gate's report, then exits with the
// gate's code. A copy that waits
// gives up when the script is gone, which the destructor sees to, and after a minute at the
// latest; the destructor returns once every copy started has ended.
class TFakeTool {
public:
  explicit TFakeTool(const std::filesystem::path& Folder);
  ~TFakeTool();
  TFakeTool(const TFakeTool&) = delete;
  TFakeTool& operator=(const TFakeTool&) = delete;

  [[nodiscard]] const std::filesystem::path& Path() const { return FPath; }
  // Written under another name and renamed, so the tool never reads a gate without its code.
  static void OpenGate(const std::string& InputPath, int ExitCode = 0,
                       const std::string& Report = {});

private:
  std::filesystem::path FPath;
};

// The whole program as main() builds it: module, main window (shown), advanced options and about
// dialogs, with HOME and XDG_CONFIG_HOME in a fresh folder and the settings file in its own one.
class TUiTest : public ::testing::Test {
protected:
  TUiTest();
  ~TUiTest() override;

  // Builds the program; FileVersion as the build's version resource would give it.
  void Start(std::string_view FileVersion = ::FileVersion);
  // Destroys it the way the program ends, which saves the settings file.
  void Shutdown();
  void Restart();

  [[nodiscard]] std::string IniPath() const;
  [[nodiscard]] std::string ReadIni() const;
  void WriteIni(const std::string& Text) const;
  // The value of Key in the settings file as written, or "<missing>".
  [[nodiscard]] std::string IniValue(const std::string& Key) const;

  // Makes the advanced options point the runs at a TFakeTool, ended with the fixture; again after
  // a restart.
  void UseFakeTool();
  // An input file (only its name matters to the fake tool), in the temporary folder.
  [[nodiscard]] std::string InputFile(const std::string& Name) const;
  void OpenGate(const std::string& InputPath, int ExitCode = 0,
                const std::string& Report = {}) const;

  void SetFileList(const QString& Text);
  // Presses the button with the mouse, as a person does.
  static void Click(QWidget& Button);
  // Waits until the batch has ended and the big button offers the way back.
  [[nodiscard]] ::testing::AssertionResult WaitForBatchEnd() const;

  TTempDir FTemp;
  QObject FContext; // owns the timers of pending WhenModal calls
  std::unique_ptr<TProgram> FProgram;

private:
  std::unique_ptr<TFakeTool> FFakeTool; // ends its copies after the program has gone
  // Restored after the program has been shut down in the destructor.
  TScopedEnv FHome;
  TScopedEnv FConfigHome;
};
