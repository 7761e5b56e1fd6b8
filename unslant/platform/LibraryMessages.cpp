// SPDX-License-Identifier: MIT
#include "LibraryMessages.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

namespace unslant {

struct TRunMessages::TState {
  std::string Last;
  std::string Damage;
  long MoreJpegWarnings = 0; // after the first, of the read whose first warning comes next
};

namespace {

// Messages come from libvips' worker threads too.
std::mutex Lock;
TRunMessages::TState* Current = nullptr; // the open run's

// libjpeg decodes past damaged data as far as it can, fills the rest of the page with grey and
// only warns; libvips passes on the first warning of a read, and their count when the read
// ends. These warnings lose no pixels: bytes skipped between markers, an unknown JFIF revision,
// a thumbnail of the wrong size. Every other one (a premature end of a data segment, a bad
// Huffman code, a missing restart marker, a broken progression) leaves part of the page
// unread, and so does a second warning, whatever the first one said.
constexpr std::array<std::string_view, 3> HarmlessJpegWarnings{
  "extraneous bytes before marker", "unknown JFIF revision", "thumbnail image size does not match"};
// libtiff's decoders too go on past damaged strips and warn: a fax line cut short or too
// long, a JPEG-compressed strip with the damage above, a PackBits run longer than its strip.
constexpr std::array<std::string_view, 6> DamagedTiffWarnings{
  "Premature EOL",         "Premature EOF",         "Line length mismatch",
  "Corrupt JPEG data",     "Premature end of JPEG", "to avoid buffer overrun"};
constexpr std::string_view JpegPrefix = "VipsJpeg: ";
constexpr std::string_view CountPrefix = "read gave ";

template <std::size_t N>
[[nodiscard]] bool Mentions(const std::string& Message,
                            const std::array<std::string_view, N>& Phrases)
{
  return std::any_of(Phrases.begin(), Phrases.end(), [&](std::string_view Phrase) {
    return Message.find(Phrase) != std::string::npos;
  });
}

// The damage a message reports, or nothing. MoreJpegWarnings: the warnings libvips counted
// after the first of a read, said with the first when it comes.
[[nodiscard]] std::string DamageIn(std::string_view Domain, const std::string& Message,
                                   long& MoreJpegWarnings)
{
  // GLib rejects property values that libvips took from a header, such as a width of 0, and
  // libvips goes on with its defaults.
  if (Domain.starts_with("GLib"))
    return "bad header: " + Message;
  if (Message.starts_with(CountPrefix)) {
    MoreJpegWarnings = std::strtol(Message.c_str() + CountPrefix.size(), nullptr, 10) - 1;
    return {};
  }
  if (Message.starts_with(JpegPrefix)) {
    if (const long More = std::exchange(MoreJpegWarnings, 0); More > 0)
      return Message + " (and " + std::to_string(More) + " more warnings)";
    return Mentions(Message, HarmlessJpegWarnings) ? std::string() : Message;
  }
  return ReportsTiffDamage(Message) ? Message : std::string();
}

} // namespace

TRunMessages::TRunMessages() :
  FState(std::make_unique<TState>())
{
  const std::lock_guard Guard(Lock);
  FBefore = std::exchange(Current, FState.get());
}

TRunMessages::~TRunMessages()
{
  const std::lock_guard Guard(Lock);
  Current = FBefore;
}

void KeepLibraryWarning(std::string_view Domain, const std::string& Message)
{
  const std::lock_guard Guard(Lock);
  if (!Current)
    return;
  // libvips may add its error buffer after the first line.
  Current->Last = Message.substr(0, Message.find('\n'));
  if (Current->Damage.empty())
    Current->Damage = DamageIn(Domain, Current->Last, Current->MoreJpegWarnings);
}

bool ReportsTiffDamage(const std::string& Warning)
{
  return Mentions(Warning, DamagedTiffWarnings) && !Mentions(Warning, HarmlessJpegWarnings);
}

std::string OneLine(const std::string& Message)
{
  std::vector<std::string> Lines;
  std::istringstream Stream(Message);
  for (std::string Line; std::getline(Stream, Line);)
    if (!Line.empty() && std::find(Lines.begin(), Lines.end(), Line) == Lines.end())
      Lines.push_back(Line);
  std::string Text;
  for (const std::string& Line : Lines)
    Text += (Text.empty() ? "" : " ") + Line;
  while (!Text.empty() && Text.back() == ' ')
    Text.pop_back();
  // libvips reports some problems only as warnings (a damaged PNG chunk, a short JPEG).
  if (const std::string Warning = LastLibraryWarning();
      !Text.empty() && Text.back() == ':' && !Warning.empty())
    Text += " " + Warning;
  return Text;
}

std::string LastLibraryWarning()
{
  const std::lock_guard Guard(Lock);
  return Current ? Current->Last : std::string();
}

std::string ReadDamage()
{
  const std::lock_guard Guard(Lock);
  return Current ? Current->Damage : std::string();
}

} // namespace unslant
