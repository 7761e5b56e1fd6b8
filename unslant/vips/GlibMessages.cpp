// SPDX-License-Identifier: MIT
#include "GlibMessages.h"

#include "LibraryMessages.h"

#include <mutex>
#include <string>
#include <string_view>

#include <glib.h>

namespace unslant {

namespace {

void Keep(const gchar* Domain, GLogLevelFlags Level, const gchar* Message, gpointer)
{
  if (Message && (Level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL)))
    KeepLibraryWarning(Domain ? Domain : "", Message);
}

// The same for messages that GLib sends as structured fields.
GLogWriterOutput KeepFields(GLogLevelFlags Level, const GLogField* Fields, gsize Count, gpointer)
{
  const gchar* Domain = nullptr;
  const gchar* Message = nullptr;
  for (gsize I = 0; I < Count; ++I) {
    const std::string_view Key = Fields[I].key;
    const auto* Value = static_cast<const gchar*>(Fields[I].value);
    if (Key == "GLIB_DOMAIN" && Fields[I].length < 0)
      Domain = Value;
    if (Key == "MESSAGE" && Fields[I].length < 0)
      Message = Value;
  }
  Keep(Domain, Level, Message, nullptr);
  return G_LOG_WRITER_HANDLED;
}

} // namespace

void CaptureGlibMessages()
{
  static std::once_flag Installed;
  std::call_once(Installed, [] {
    g_log_set_default_handler(Keep, nullptr);
    g_log_set_writer_func(KeepFields, nullptr, nullptr);
  });
}

} // namespace unslant
