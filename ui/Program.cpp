// SPDX-License-Identifier: MIT
#include "Program.h"

#include "AboutForm.h"
#include "AdvOptionsForm.h"
#include "DataModule.h"
#include "MainForm.h"

// The dialogs belong to the main window, so they open centred over it.
TProgram::TProgram(const std::string& ConfigDir, std::string_view FileVersion) :
  FModule(Module, ConfigDir, FileVersion),
  FFormMain(FormMain),
  FFormAdvOptions(FormAdvOptions, FormMain),
  FFormAbout(FormAbout, FormMain)
{
}

TProgram::~TProgram() = default;
