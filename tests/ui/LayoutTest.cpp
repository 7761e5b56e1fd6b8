// SPDX-License-Identifier: MIT
// The parts beside the file list and the log: where they go, how they are reached by keyboard, and
// that the window's layout comes back after a restart.
#include "UiTestFixture.h"

#include "MainForm.h"
#include "PreviewPane.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>

namespace {

class LayoutTest : public TUiTest {
protected:
  [[nodiscard]] static QSplitter& Splitter(const char* Name)
  {
    return Child<QSplitter>(FormMain, Name);
  }
  // The name a screen reader says: the accessible name, else the control's own text.
  [[nodiscard]] static QString SpokenName(QWidget* Control)
  {
    return QAccessible::queryAccessibleInterface(Control)->text(QAccessible::Name);
  }
  // The pane's button that switches before and after, where it is shown.
  [[nodiscard]] static QStringList SwitchIfShown(const char* Pane)
  {
    const auto& Switch = Child<QWidget>(&Child<TPreviewPane>(FormMain, Pane), "BtnPreviewBefore");
    return Switch.isVisible() ? QStringList{"BtnPreviewBefore"} : QStringList{};
  }
  // Tabs from Start until focus comes back to it, and names each control on the way.
  [[nodiscard]] static QStringList TabRound(QWidget& Start)
  {
    Start.setFocus();
    QStringList Visited;
    for (int I = 0; I < 40; ++I) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* Focus = QApplication::focusWidget();
      if (Focus == &Start)
        break;
      Visited << Focus->objectName();
    }
    return Visited;
  }
};

TEST_F(LayoutTest, SizeSplittersAndPreviewComeBackAfterARestart)
{
  FormMain->resize(760, 600);
  Click(Child<QPushButton>(FormMain, "BtnShowPreview"));
  ASSERT_TRUE(Child<TPreviewPane>(FormMain, "PreviewIn").isVisible());
  ASSERT_EQ(Splitter("SplitterFiles").orientation(), Qt::Horizontal);
  Splitter("SplitterFiles").setSizes({520, 360});
  Splitter("SplitterOutput").setSizes({300, 580});
  // The sizes as laid out in the window.
  QApplication::processEvents();
  const QList<int> Files = Splitter("SplitterFiles").sizes();
  const QList<int> Output = Splitter("SplitterOutput").sizes();
  Restart();
  EXPECT_EQ(FormMain->size(), QSize(760, 600));
  EXPECT_TRUE(Child<QPushButton>(FormMain, "BtnShowPreview").isChecked());
  EXPECT_TRUE(Child<TPreviewPane>(FormMain, "PreviewIn").isVisible());
  EXPECT_EQ(Splitter("SplitterFiles").sizes(), Files);
  EXPECT_EQ(Splitter("SplitterOutput").sizes(), Output);
  EXPECT_EQ(IniValue("Shown"), "True");
  EXPECT_EQ(IniValue("Width"), "760");

  // Hidden again, it stays hidden.
  Click(Child<QPushButton>(FormMain, "BtnShowPreview"));
  Restart();
  EXPECT_FALSE(Child<TPreviewPane>(FormMain, "PreviewIn").isVisible());
}

// The file list and the log take the height the window gives; the headings keep theirs.
TEST_F(LayoutTest, ListsTakeTheRoomOfALargeWindow)
{
  FormMain->resize(760, 780);
  Click(Child<QPushButton>(FormMain, "BtnShowPreview"));
  QApplication::processEvents();
  const auto& Heading = Child<QWidget>(FormMain, "LabInputFilesTitle");
  EXPECT_EQ(Heading.height(), Heading.sizeHint().height());
  EXPECT_GT(Splitter("SplitterFiles").height(), 300);
}

TEST_F(LayoutTest, SplittersPutTheirPartsSideBySideOnlyInAWideWindow)
{
  for (const auto& [Size, Shape] : {std::pair(QSize(900, 600), Qt::Horizontal),
                                    std::pair(QSize(600, 900), Qt::Vertical)}) {
    FormMain->resize(Size);
    EXPECT_EQ(Splitter("SplitterFiles").orientation(), Shape);
    EXPECT_EQ(Splitter("SplitterOutput").orientation(), Shape);
    EXPECT_EQ(Splitter("SplitterReview").orientation(), Qt::Vertical);
  }
}

TEST_F(LayoutTest, TabReachesEveryNewControlAndEachHasAnAccessibleName)
{
  ASSERT_TRUE(QTest::qWaitForWindowActive(FormMain));
  SetFileList("/in/a.png");
  Click(Child<QPushButton>(FormMain, "BtnShowPreview"));
  const QStringList Input = TabRound(Child<QPlainTextEdit>(FormMain, "MemoFiles"));
  EXPECT_EQ(Input.mid(Input.indexOf("BtnUnslant")),
            QStringList({"BtnUnslant", "BtnShowPreview"}) + SwitchIfShown("PreviewIn"));

  Child<QStackedWidget>(FormMain, "Notebook").setCurrentIndex(1);
  const QStringList Output = TabRound(Child<QPlainTextEdit>(FormMain, "MemoOutput"));
  EXPECT_EQ(Output, QStringList({"ComboReviewFilter", "TreeReview"}) + SwitchIfShown("PreviewOut")
                      + QStringList({"RadioAgainAngle", "SpinEditAgainAngle",
                                     "SpinEditAgainMaxAngle", "BtnStraightenAgain", "BtnFinish"}));
  // The radio buttons are one stop; the arrow keys choose between them.
  Child<QAbstractButton>(FormMain, "RadioAgainAngle").setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_TRUE(Child<QAbstractButton>(FormMain, "RadioAgainMaxAngle").isChecked());

  for (const char* Name :
       {"BtnShowPreview", "PreviewIn", "PreviewOut", "ComboReviewFilter", "TreeReview",
        "RadioAgainAngle", "SpinEditAgainAngle", "RadioAgainMaxAngle", "SpinEditAgainMaxAngle",
        "BtnStraightenAgain"}) {
    SCOPED_TRACE(Name);
    EXPECT_FALSE(SpokenName(&Child<QWidget>(FormMain, Name)).isEmpty());
  }
  for (const char* Pane : {"PreviewIn", "PreviewOut"})
    for (QWidget* Control : Child<TPreviewPane>(FormMain, Pane).Controls())
      EXPECT_FALSE(SpokenName(Control).isEmpty()) << Control->objectName().toStdString();
}

} // namespace
