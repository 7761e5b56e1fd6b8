// SPDX-License-Identifier: MIT
#include "TiffPageViews.h"

#include <array>
#include <cstdint>
#include <utility>

namespace unslant {

namespace {

// What libvips reads as the file of one page: the file itself, with the header pointing to
// the page's directory and that directory pointing to no next one.
struct TPageView {
  std::shared_ptr<const TTiffDirectories> Pages;
  std::array<TTiffDirectories::TPatch, 2> Patches;
  std::int64_t Position = 0;
};

gint64 ReadPageView(VipsSourceCustom*, void* Buffer, gint64 Length, gpointer Data)
{
  TPageView& View = *static_cast<TPageView*>(Data);
  const std::ptrdiff_t Got = View.Pages->ReadAt(static_cast<std::uint64_t>(View.Position), Buffer,
                                                static_cast<std::size_t>(Length));
  if (Got < 0)
    return -1;
  auto* Bytes = static_cast<unsigned char*>(Buffer);
  for (const TTiffDirectories::TPatch& Patch : View.Patches)
    for (int I = 0; I < Patch.Length; ++I) {
      const std::int64_t At = static_cast<std::int64_t>(Patch.At) + I - View.Position;
      if (At >= 0 && At < Got)
        Bytes[At] = Patch.Bytes[static_cast<std::size_t>(I)];
    }
  View.Position += Got;
  return Got;
}

gint64 SeekPageView(VipsSourceCustom*, gint64 Offset, int Whence, gpointer Data)
{
  TPageView& View = *static_cast<TPageView*>(Data);
  std::int64_t Base = 0;
  if (Whence == SEEK_CUR)
    Base = View.Position;
  else if (Whence == SEEK_END)
    Base = static_cast<std::int64_t>(View.Pages->FileSize());
  else if (Whence != SEEK_SET)
    return -1;
  if (Base + Offset < 0)
    return -1;
  View.Position = Base + Offset;
  return View.Position;
}

void FreePageView(gpointer Data, GClosure*)
{
  delete static_cast<TPageView*>(Data);
}

} // namespace

vips::VSource TiffPageView(std::shared_ptr<const TTiffDirectories> Pages, int Index)
{
  auto* View = new TPageView{nullptr, Pages->ViewPatches(Index)};
  View->Pages = std::move(Pages);
  VipsSourceCustom* Source = vips_source_custom_new();
  g_signal_connect_data(Source, "read", G_CALLBACK(ReadPageView), View, FreePageView,
                        GConnectFlags(0));
  g_signal_connect(Source, "seek", G_CALLBACK(SeekPageView), View);
  return vips::VSource(VIPS_SOURCE(Source));
}

} // namespace unslant
