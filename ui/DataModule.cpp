// SPDX-License-Identifier: MIT
#include "DataModule.h"

#include "AppInfo.h"
#include "IniFile.h"
#include "PathNames.h"

#include <QFileDialog>
#include <QtGlobal>

#include <stdexcept>

TModule* Module = nullptr;

namespace {

std::unique_ptr<QFileDialog> MakeOpenDialog(QFileDialog::FileMode Mode,
                                            QFileDialog::Options Options)
{
  auto Dialog = std::make_unique<QFileDialog>();
  Dialog->setFileMode(Mode);
  Dialog->setAcceptMode(QFileDialog::AcceptOpen);
  Dialog->setViewMode(QFileDialog::Detail);
  Dialog->setOptions(Options);
  return Dialog;
}

std::unique_ptr<QFileDialog> MakeDirectoryDialog()
{
  auto Dialog = std::make_unique<QFileDialog>();
  Dialog->setFileMode(QFileDialog::Directory);
  Dialog->setOption(QFileDialog::ShowDirsOnly);
  return Dialog;
}

} // namespace

TModule::TModule(const std::string& ConfigDir, std::string_view FileVersion) :
  VersionText(ReadVersion(FileVersion)),
  IniPath(IncludeTrailingPathDelimiter(ConfigDir) + SettingsFileName),
  AppOptions(std::make_unique<TOptions>()),
  ViewSettings(std::make_unique<TViewSettings>()),
  OpenDialogMulti(MakeOpenDialog(QFileDialog::ExistingFiles, {})),
  OpenDialogSingle(MakeOpenDialog(QFileDialog::ExistingFile, QFileDialog::ReadOnly)),
  SelectDirectoryDialog(MakeDirectoryDialog())
{
  LoadOptions();
}

TModule::~TModule()
{
  SaveOptions();
}

// The short version is everything before the first "." from the third character on: 0.90.0.0
// gives 0.90, 10.2.0.0 gives 10, and 1.2 gives nothing.
std::string TModule::ReadVersion(std::string_view FileVersion)
{
  const std::size_t Dot = FileVersion.find('.', 2);
  return Dot == std::string_view::npos ? std::string() : std::string(FileVersion.substr(0, Dot));
}

// A settings file that cannot be read leaves the defaults, so the program always starts; the
// save at exit then fails the same way and leaves the file alone.
void TModule::LoadOptions()
{
  try {
    const TIniFile Ini(IniPath);
    AppOptions->LoadFromIni(Ini);
    ViewSettings->LoadFromIni(Ini);
  } catch (const std::exception& Error) {
    qWarning("Settings not loaded from %s: %s", IniPath.c_str(), Error.what());
  }
}

// Runs from the destructor at exit, where an error can only be reported, not raised.
void TModule::SaveOptions()
{
  try {
    TIniFile Ini(IniPath);
    // The options' save writes the file, with the layout's keys already in it.
    ViewSettings->WriteToIni(Ini);
    AppOptions->SaveToIni(Ini);
  } catch (const std::exception& Error) {
    qWarning("Settings not saved to %s: %s", IniPath.c_str(), Error.what());
  }
}
