// SPDX-License-Identifier: MIT
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets (or, given nullptr, unsets) an environment variable for the lifetime of the object and
// restores it afterwards, unset again if it was unset before.
class TScopedEnv {
public:
  TScopedEnv(const char* Name, const char* Value) :
    FName(Name)
  {
    if (const char* Old = std::getenv(Name))
      FOld = Old;
    Set(Value);
  }
  TScopedEnv(const char* Name, const std::string& Value) :
    TScopedEnv(Name, Value.c_str())
  {
  }
  ~TScopedEnv() { Set(FOld ? FOld->c_str() : nullptr); }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
  void Set(const char* Value) const
  {
#ifdef _WIN32
    _putenv_s(FName.c_str(), Value ? Value : "");
#else
    if (Value)
      ::setenv(FName.c_str(), Value, 1);
    else
      ::unsetenv(FName.c_str());
#endif
  }

  std::string FName;
  std::optional<std::string> FOld;
};
