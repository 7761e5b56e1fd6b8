// SPDX-License-Identifier: MIT
// The main window on a given screen: its size in device pixels and their ratio come from the
// command line (for example a laptop's 1366 x 768 at 150 %, less a task bar), and QT_SCALE_FACTOR
// from the environment.
#include "UiTestFixture.h"

#include "MainForm.h"
#include "PreviewPane.h"
#include "TempDir.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>

#include <string>

namespace {

// Room a window manager's title bar takes above the window, in device-independent pixels.
constexpr int TitleBar = 32;

class ScreenTest : public TUiTest {
protected:
  [[nodiscard]] static QRect Available() { return FormMain->screen()->availableGeometry(); }

  // The control is wholly on the screen, below the title bar.
  static void ExpectOnScreen(const char* Name)
  {
    SCOPED_TRACE(Name);
    const auto& Control = Child<QWidget>(FormMain, Name);
    EXPECT_TRUE(Control.isVisible());
    EXPECT_GT(Control.width(), 0);
    EXPECT_GT(Control.height(), 0);
    const QRect OnScreen(Control.mapToGlobal(QPoint(0, 0)), Control.size());
    EXPECT_TRUE(Available().adjusted(0, TitleBar, 0, 0).contains(OnScreen))
      << OnScreen.x() << "," << OnScreen.y() << " " << OnScreen.width() << "x"
      << OnScreen.height() << " on " << Available().width() << "x" << Available().height();
  }

  // The window keeps below the title bar: what a window manager leaves of the screen.
  static void FitBelowTitleBar()
  {
    const QRect Room = Available().adjusted(0, TitleBar, 0, 0);
    FormMain->resize(FormMain->size().boundedTo(Room.size()));
    FormMain->move(Room.topLeft());
    QApplication::processEvents();
  }
};

TEST_F(ScreenTest, WindowAndEveryControlOfBothPagesFitTheScreen)
{
  ASSERT_LE(FormMain->minimumHeight() + TitleBar, Available().height());
  ASSERT_LE(FormMain->minimumSizeHint().height() + TitleBar, Available().height());
  FitBelowTitleBar();
  for (const char* Name : {"MemoFiles", "BtnAddFiles", "BtnShowPreview", "BtnClear",
                           "CheckDefaultOutputFileOptions", "BtnAdvOptions", "BtnUnslant"})
    ExpectOnScreen(Name);
  Click(Child<QPushButton>(FormMain, "BtnShowPreview"));
  QApplication::processEvents();
  ASSERT_LE(FormMain->minimumSizeHint().height() + TitleBar, Available().height());
  ExpectOnScreen("PreviewIn");
  ExpectOnScreen("BtnUnslant");

  // The output page with a summary of every kind of page.
  Child<QStackedWidget>(FormMain, "Notebook").setCurrentIndex(1);
  auto& Summary = Child<QLabel>(FormMain, "LabPageSummary");
  Summary.setText("Straightened: 1 file\nLeft as they were, straight: 1 file\nLeft as they "
                  "were, no skew found: 1 file\nLeft as they were, skew beyond the max. angle: 1 "
                  "file\nBlank: 1 file\nFailed: 1 file");
  Child<QWidget>(FormMain, "ScrollPageSummary").show();
  QApplication::processEvents();
  ASSERT_LE(FormMain->minimumSizeHint().height() + TitleBar, Available().height());
  FitBelowTitleBar();
  for (const char* Name : {"MemoOutput", "ComboReviewFilter", "TreeReview", "PreviewOut",
                           "SpinEditAgainAngle", "SpinEditAgainMaxAngle", "BtnStraightenAgain",
                           "BtnFinish"})
    ExpectOnScreen(Name);
}

} // namespace

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  // The screen, in device pixels: width, height and its scaling (1.5 for 150 %), which Qt
  // takes from the screen's dots per inch.
  const std::string Width = argc > 3 ? argv[1] : "1920";
  const std::string Height = argc > 3 ? argv[2] : "1080";
  const std::string Dpi = std::to_string(96.0 * std::stod(argc > 3 ? argv[3] : "1"));
  const TTempDir Folder;
  Folder.WriteFile("screen.json", R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": )"
                                    + Width + R"(, "height": )" + Height
                                    + R"(, "logicalDpi": )" + Dpi
                                    + R"(, "logicalBaseDpi": 96, "dpr": 1}]})");
  qputenv("QT_QPA_PLATFORM",
          QByteArray::fromStdString("offscreen:configfile=" + (Folder.Path() / "screen.json").string()));
  const std::filesystem::path Runtime = Folder.Path() / "runtime";
  std::filesystem::create_directory(Runtime);
  std::filesystem::permissions(Runtime, std::filesystem::perms::owner_all);
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(Runtime.string()));
  QApplication App(argc, argv);
  return RUN_ALL_TESTS();
}
