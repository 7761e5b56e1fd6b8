// SPDX-License-Identifier: MIT
#include "LibvipsStart.h"

#include "GlibMessages.h"

#include <mutex>
#include <optional>
#include <string>

#include <gmodule.h>
#include <vips/vips.h>

namespace unslant {

namespace {

constexpr const char* PrefixVariable = "VIPSHOME";
// A prefix under which no folder can exist, so that libvips' start finds no module folder.
constexpr const char* PrefixWithoutModules = "/dev/null";

} // namespace

bool StartLibvips(const char* Argv0)
{
  CaptureGlibMessages();
  // libvips loads every module of the module folder under its prefix, which it takes from
  // VIPSHOME when that is set; the variable is restored after, for the processes ImageMagick
  // may start.
  std::optional<std::string> Before;
  if (const char* Value = g_getenv(PrefixVariable))
    Before = Value;
  g_setenv(PrefixVariable, PrefixWithoutModules, TRUE);
  const bool Started = VIPS_INIT(Argv0) == 0;
  if (Before)
    g_setenv(PrefixVariable, Before->c_str(), TRUE);
  else
    g_unsetenv(PrefixVariable);
  // Nothing is computed twice here; the operation cache would only keep pages in memory.
  if (Started)
    vips_cache_set_max(0);
  return Started;
}

void LoadMagickModule()
{
  static std::once_flag Loaded;
  std::call_once(Loaded, [] {
    gchar* Path =
      g_build_filename(UNSLANT_VIPS_MODULE_DIR, "vips-magick." G_MODULE_SUFFIX, nullptr);
    // Kept for the life of the process, as libvips keeps the modules it loads.
    if (GModule* Module = g_module_open(Path, G_MODULE_BIND_LAZY))
      g_module_make_resident(Module);
    g_free(Path);
  });
}

} // namespace unslant
