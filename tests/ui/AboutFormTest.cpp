// SPDX-License-Identifier: MIT
#include "UiTestFixture.h"

#include "AboutForm.h"
#include "ClickLabel.h"
#include "MainForm.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <vector>

// Stands in for the desktop's browser: notes the addresses it is asked to open.
class TUrlRecorder : public QObject {
  Q_OBJECT

public:
  // Holds one entry per request in the order they came, so its size also shows whether a click
  // opened an address twice.
  QList<QUrl> Opened;

public slots:
  // Has to stay a slot of a Q_OBJECT class: QDesktopServices finds it by the name given to
  // setUrlHandler, so a rename here must be made there too.
  void Open(const QUrl& Url) { Opened.append(Url); }
};

namespace {

class AboutFormTest : public TUiTest {};

TEST_F(AboutFormTest, ShowsTitleVersionCreditAndAddress)
{
  EXPECT_EQ(FormAbout->windowTitle(), "About Unslant GUI");
  EXPECT_EQ(Child<QLabel>(FormAbout, "LabTitle").text(), "Unslant GUI");
  EXPECT_EQ(Child<QLabel>(FormAbout, "LabTitle").font().pixelSize(), 30);
  EXPECT_TRUE(Child<QLabel>(FormAbout, "LabTitle").font().bold());
  EXPECT_EQ(Child<QLabel>(FormAbout, "LabVersion").text(), "v0.90");
  EXPECT_TRUE(Child<QLabel>(FormAbout, "Label1").text().contains("MIT License"));
  const auto& Web = Child<TClickLabel>(FormAbout, "LabWeb");
  EXPECT_TRUE(QUrl(Web.text()).isValid());
  EXPECT_TRUE(Web.font().underline());
  EXPECT_EQ(Web.palette().color(QPalette::WindowText), QColor(0x00, 0x80, 0xFF));
  EXPECT_EQ(Web.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(Child<QPushButton>(FormAbout, "BtnClose").text(), "Close");
}

TEST_F(AboutFormTest, EmptyVersionTextLeavesTheLetterV)
{
  Shutdown();
  Start("10");
  // Only the prefix of the label remains, where the usual start shows "v0.90".
  EXPECT_EQ(Child<QLabel>(FormAbout, "LabVersion").text(), "v");
}

TEST_F(AboutFormTest, ShowsTheProgramIconAt128Pixels)
{
  // Also run on a screen scaled by two, where a window pixel is two pixels of the screen.
  const auto& Image = Child<QLabel>(FormAbout, "ImageIcon");
  const QPixmap Icon = Image.pixmap();
  ASSERT_FALSE(Icon.isNull());
  // This size is the pixel size divided by the pixmap's ratio: at a ratio of 2 the pixmap needs
  // 256 x 256 pixels to give 128 x 128.
  EXPECT_EQ(Icon.deviceIndependentSize(), QSizeF(128, 128));
  // Catches a plain 128-pixel pixmap with ratio 1 on a screen scaled by two, which would pass the
  // size check but look blurred.
  EXPECT_EQ(Icon.devicePixelRatio(), Image.devicePixelRatio());
  EXPECT_EQ(Image.size(), QSize(128, 128));
}

TEST_F(AboutFormTest, AddressNamesTheReadmeBesideTheProgramOfTheBuildFolder)
{
  const QUrl Address(Child<TClickLabel>(FormAbout, "LabWeb").text());
  ASSERT_TRUE(Address.isLocalFile()) << Address.toString().toStdString();
  const QFileInfo Readme(Address.toLocalFile());
  EXPECT_TRUE(Readme.isFile());
  EXPECT_EQ(Readme.absoluteFilePath(),
            QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("README.md"));
  QFile File(Readme.absoluteFilePath());
  ASSERT_TRUE(File.open(QIODevice::ReadOnly));
  // readLine keeps the line break, which trimmed removes in either platform's form.
  EXPECT_EQ(File.readLine().trimmed(), "# Unslant GUI");
}

// A program folder "bin" in Root, whose installed README lies in Root's share/doc/unslant-gui.
class ProjectAddressTest : public ::testing::Test {
protected:
  // Creates an empty file together with its parent folders. A failed ASSERT leaves only this
  // function, not the calling test, and needs the return type void.
  static void WriteFile(const QString& Path)
  {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Path).absolutePath()));
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
  }

  TTempDir FTemp;
};

TEST_F(ProjectAddressTest, ReadmeBesideTheProgramElseTheInstalledOne)
{
  // ExpectBeside tells which path must win. The README beside the program goes first, and with
  // neither file present the address still names the installed place.
  struct TCase {
    const char* Root;
    bool Beside;
    bool Installed;
    bool ExpectBeside;
  };
  // Folder names with characters that an address writes escaped or that end its path.
  for (const TCase& C :
       {TCase{"copy", true, false, true}, TCase{"both", true, true, true},
        TCase{"installed", false, true, false}, TCase{"neither", false, false, false},
        TCase{"a b#1%20?ü", true, false, true}, TCase{"c d#2%20?ü", false, true, false}}) {
    SCOPED_TRACE(C.Root);
    // Every case gets its own Root, because the files of earlier cases stay in FTemp until the
    // test ends. Dir() already ends with a separator, so the name can follow directly.
    const QString Root = QString::fromStdString(FTemp.Dir()) + QString::fromUtf8(C.Root);
    const QString Beside = Root + "/bin/README.md";
    const QString Installed = Root + "/share/doc/unslant-gui/README.md";
    ASSERT_TRUE(QDir().mkpath(Root + "/bin"));
    if (C.Beside)
      WriteFile(Beside);
    if (C.Installed)
      WriteFile(Installed);
    // Read back from its text, as the About window shows and opens it.
    const QUrl Address(ProjectAddress(Root + "/bin").toString());
    EXPECT_TRUE(Address.isLocalFile());
    // For "a b#1%20?ü" an unescaped # would start a fragment, an unescaped ? a query, and %20
    // would come back as a space. The path must survive all three.
    EXPECT_EQ(Address.toLocalFile(), C.ExpectBeside ? Beside : Installed);
  }
}

TEST_F(AboutFormTest, ClickOnTheAddressOpensExactlyTheTextShown)
{
  TUrlRecorder Browser;
  // The handler applies to the whole process, so it is taken out again below, before Browser goes
  // out of scope.
  QDesktopServices::setUrlHandler("file", &Browser, "Open");
  auto& Web = Child<TClickLabel>(FormAbout, "LabWeb");
  // Set up before exec, which returns only once the dialog has closed.
  WhenModal<TFormAbout>(FContext, [&](TFormAbout& Dialog) {
    Click(Web);
    Dialog.close();
  });
  FormAbout->exec();
  QDesktopServices::unsetUrlHandler("file");
  // Stops the test here on a wrong count, since the next line reads the first entry.
  ASSERT_EQ(Browser.Opened.size(), 1);
  EXPECT_EQ(Browser.Opened[0].toString(), Web.text());
}

TEST_F(AboutFormTest, EnterAndCloseEndTheDialog)
{
  for (const bool ByEnter : {true, false}) {
    SCOPED_TRACE(ByEnter ? "Enter" : "Close");
    // Set up anew in each round, before the click on BtnAbout that brings up the dialog.
    WhenModal<TFormAbout>(FContext, [ByEnter](TFormAbout& Dialog) {
      if (ByEnter)
        QTest::keyClick(&Dialog, Qt::Key_Return);
      else
        Click(Child<QPushButton>(&Dialog, "BtnClose"));
    });
    Click(Child<QPushButton>(FormMain, "BtnAbout"));
    EXPECT_FALSE(FormAbout->isVisible());
  }
}

} // namespace

#include "AboutFormTest.moc"
