// SPDX-License-Identifier: MIT
#include "AboutForm.h"

#include "DataModule.h"
#include "Look.h"
#include "ui_AboutForm.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

TFormAbout* FormAbout = nullptr;

namespace {
const QColor LinkColor(0x00, 0x80, 0xFF);
constexpr int TitlePixelSize = 30;
} // namespace

QUrl ProjectAddress(const QString& ProgramDir)
{
  const QDir Dir(ProgramDir);
  const QString Beside = Dir.filePath(QStringLiteral("README.md"));
  const QString Installed = QDir::cleanPath(Dir.filePath(QStringLiteral(UNSLANT_INSTALLED_README)));
  return QUrl::fromLocalFile(QFileInfo(Beside).isFile() ? Beside : Installed);
}

TFormAbout::TFormAbout(QWidget* Parent) :
  QDialog(Parent),
  FUi(std::make_unique<Ui::TFormAbout>())
{
  FUi->setupUi(this);
  MakeFixedDialog(this);
  SetWhiteBackground(this);
  MakeHeading(FUi->LabTitle, TitlePixelSize);
  SetTextColor(FUi->LabWeb, LinkColor);
  QFont LinkFont = FUi->LabWeb->font();
  LinkFont.setUnderline(true);
  FUi->LabWeb->setFont(LinkFont);

  FUi->LabWeb->setText(ProjectAddress(QCoreApplication::applicationDirPath()).toString());
  FUi->LabVersion->setText(QStringLiteral("v") + QString::fromStdString(Module->VersionText));
  // Scaled without smoothing, so the icon's hard edges stay hard, and in the screen's own pixels,
  // so that it fills its area on a scaled screen too.
  const QSize Area = FUi->ImageIcon->size();
  const qreal Ratio = FUi->ImageIcon->devicePixelRatio();
  QPixmap Icon = ProgramIcon()
                   .pixmap(Area, Ratio)
                   .scaled(Area * Ratio, Qt::KeepAspectRatio, Qt::FastTransformation);
  Icon.setDevicePixelRatio(Ratio);
  FUi->ImageIcon->setPixmap(Icon);

  connect(FUi->BtnClose, &QPushButton::clicked, this, &TFormAbout::close);
  connect(FUi->LabWeb, &TClickLabel::Clicked, this, &TFormAbout::LabWebClick);
}

TFormAbout::~TFormAbout() = default;

// The address opened is the one shown. Without a program to open it nothing happens, and nothing is
// said.
void TFormAbout::LabWebClick()
{
  QDesktopServices::openUrl(QUrl(FUi->LabWeb->text()));
}
