// SPDX-License-Identifier: MIT
#pragma once

#include "Version.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

class TFormAbout;
class TFormAdvOptions;
class TFormMain;
class TModule;

// One of the program's global instances: the object is created, then published through its global
// pointer; at destruction the object goes first and the pointer is cleared after it.
template <typename T>
class TGlobalInstance {
public:
  template <typename... Args>
  explicit TGlobalInstance(T*& Global, Args&&... Arguments) :
    FGlobal(Global),
    FObject(std::make_unique<T>(std::forward<Args>(Arguments)...))
  {
    FGlobal = FObject.get();
  }
  ~TGlobalInstance()
  {
    FObject.reset();
    FGlobal = nullptr;
  }
  TGlobalInstance(const TGlobalInstance&) = delete;
  TGlobalInstance& operator=(const TGlobalInstance&) = delete;

private:
  T*& FGlobal;
  std::unique_ptr<T> FObject;
};

// The module and the three windows, created in start-up order and destroyed in reverse: the
// windows hand their controls to the options before the module saves them.
class TProgram {
public:
  explicit TProgram(const std::string& ConfigDir, std::string_view FileVersion = ::FileVersion);
  ~TProgram();

private:
  TGlobalInstance<TModule> FModule;
  TGlobalInstance<TFormMain> FFormMain;
  TGlobalInstance<TFormAdvOptions> FFormAdvOptions;
  TGlobalInstance<TFormAbout> FFormAbout;
};
