// SPDX-License-Identifier: MIT
#pragma once

#include "Options.h"
#include "Version.h"
#include "ViewSettings.h"

#include <memory>
#include <string>
#include <string_view>

class QFileDialog;

// The shared non-visual module every window reaches: the program's one options object, the place of
// the settings file, the short version text and the common file dialogs. The options are loaded
// once, when the module is created, and saved once, when it is destroyed.
class TModule {
public:
  // ConfigDir: the settings file's folder (the program uses GetConfigDir()). FileVersion: the
  // program's four-part version text.
  explicit TModule(const std::string& ConfigDir, std::string_view FileVersion = ::FileVersion);
  ~TModule();

  TModule(const TModule&) = delete;
  TModule& operator=(const TModule&) = delete;

  const std::string VersionText; // "0.90" for file version 0.90.0.0
  const std::string IniPath;
  const std::unique_ptr<TOptions> AppOptions;
  // The main window's layout, loaded and saved with the options.
  const std::unique_ptr<TViewSettings> ViewSettings;

  // Callers set the title they need just before opening one.
  const std::unique_ptr<QFileDialog> OpenDialogMulti;
  const std::unique_ptr<QFileDialog> OpenDialogSingle;
  const std::unique_ptr<QFileDialog> SelectDirectoryDialog;

private:
  [[nodiscard]] static std::string ReadVersion(std::string_view FileVersion);
  void LoadOptions();
  void SaveOptions();
};

extern TModule* Module;
