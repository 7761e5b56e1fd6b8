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
  QList<QUrl> Opened;

public slots:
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
  const auto& web = Child<TClickLabel>(FormAbout, "LabWeb");
  EXPECT_TRUE(QUrl(web.text()).isValid());
  EXPECT_TRUE(web.font().underline());
  EXPECT_EQ(web.palette().color(QPalette::WindowText), QColor(0x00, 0x80, 0xFF));
  EXPECT_EQ(web.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(Child<QPushButton>(FormAbout, "BtnClose").text(), "Close");
}

TEST_F(AboutFormTest, EmptyVersionTextLeavesTheLetterV)
{
  Shutdown();
  Start("10");
  EXPECT_EQ(Child<QLabel>(FormAbout, "LabVersion").text(), "v");
}

TEST_F(AboutFormTest, ShowsTheProgramIconAt128Pixels)
{
  // Also run on a screen scaled by two, where a window pixel is two pixels of the screen.
  const auto& image = Child<QLabel>(FormAbout, "ImageIcon");
  const QPixmap icon = image.pixmap();
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.deviceIndependentSize(), QSizeF(128, 128));
  EXPECT_EQ(icon.devicePixelRatio(), image.devicePixelRatio());
  EXPECT_EQ(image.size(), QSize(128, 128));
}

TEST_F(AboutFormTest, AddressNamesTheReadmeBesideTheProgramOfTheBuildFolder)
{
  const QUrl address(Child<TClickLabel>(FormAbout, "LabWeb").text());
  ASSERT_TRUE(address.isLocalFile()) << address.toString().toStdString();
  const QFileInfo readme(address.toLocalFile());
  EXPECT_TRUE(readme.isFile());
  EXPECT_EQ(readme.absoluteFilePath(),
            QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("README.md"));
  QFile file(readme.absoluteFilePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readLine().trimmed(), "# Unslant GUI");
}

// A program folder "bin" in Root, whose installed README lies in Root's share/doc/unslant-gui.
class ProjectAddressTest : public ::testing::Test {
protected:
  static void WriteFile(const QString& Path)
  {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Path).absolutePath()));
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }

  TTempDir FTemp;
};

TEST_F(ProjectAddressTest, ReadmeBesideTheProgramElseTheInstalledOne)
{
  struct TCase {
    const char* Root;
    bool Beside;
    bool Installed;
    bool ExpectBeside;
  };
  // Folder names with characters that an address writes escaped or that end its path.
  for (const TCase& c :
       {TCase{"copy", true, false, true}, TCase{"both", true, true, true},
        TCase{"installed", false, true, false}, TCase{"neither", false, false, false},
        TCase{"a b#1%20?ü", true, false, true}, TCase{"c d#2%20?ü", false, true, false}}) {
    SCOPED_TRACE(c.Root);
    const QString root = QString::fromStdString(FTemp.Dir()) + QString::fromUtf8(c.Root);
    const QString beside = root + "/bin/README.md";
    const QString installed = root + "/share/doc/unslant-gui/README.md";
    ASSERT_TRUE(QDir().mkpath(root + "/bin"));
    if (c.Beside)
      WriteFile(beside);
    if (c.Installed)
      WriteFile(installed);
    // Read back from its text, as the About window shows and opens it.
    const QUrl address(ProjectAddress(root + "/bin").toString());
    EXPECT_TRUE(address.isLocalFile());
    EXPECT_EQ(address.toLocalFile(), c.ExpectBeside ? beside : installed);
  }
}

TEST_F(AboutFormTest, ClickOnTheAddressOpensExactlyTheTextShown)
{
  TUrlRecorder browser;
  QDesktopServices::setUrlHandler("file", &browser, "Open");
  auto& web = Child<TClickLabel>(FormAbout, "LabWeb");
  WhenModal<TFormAbout>(FContext, [&](TFormAbout& Dialog) {
    Click(web);
    Dialog.close();
  });
  FormAbout->exec();
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_EQ(browser.Opened.size(), 1);
  EXPECT_EQ(browser.Opened[0].toString(), web.text());
}

TEST_F(AboutFormTest, EnterAndCloseEndTheDialog)
{
  for (const bool byEnter : {true, false}) {
    SCOPED_TRACE(byEnter ? "Enter" : "Close");
    WhenModal<TFormAbout>(FContext, [byEnter](TFormAbout& Dialog) {
      if (byEnter)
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
