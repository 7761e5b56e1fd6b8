#include "UiTestFixture.h"

#include "AboutForm.h"
#include "ClickLabel.h"
#include "MainForm.h"

#include <QDesktopServices>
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
  EXPECT_FALSE(Child<QLabel>(FormAbout, "Label1").text().isEmpty());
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

TEST_F(AboutFormTest, ClickOnTheAddressOpensExactlyTheTextShown)
{
  TUrlRecorder browser;
  QDesktopServices::setUrlHandler("https", &browser, "Open");
  auto& web = Child<TClickLabel>(FormAbout, "LabWeb");
  WhenModal<TFormAbout>(FContext, [&](TFormAbout& Dialog) {
    Click(web);
    Dialog.close();
  });
  FormAbout->exec();
  QDesktopServices::unsetUrlHandler("https");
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
