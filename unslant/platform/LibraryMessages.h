// SPDX-License-Identifier: MIT
#pragma once

// What the libraries said during one run (the straightening of one file): their warnings never
// reach standard error, which holds only the tool's own lines; they are kept here instead, to
// explain an error or to report a page the decoder could not read whole. Plain C++: a library's
// message handler hands its messages to KeepLibraryWarning.

#include <memory>
#include <string>
#include <string_view>

namespace unslant {

// The messages of one run, from its start to its end: made by the run, so that nothing one run
// was told reaches the next. Messages that come while no run is open are dropped. One run at
// a time.
class TRunMessages {
public:
  TRunMessages();
  ~TRunMessages();
  TRunMessages(const TRunMessages&) = delete;
  TRunMessages& operator=(const TRunMessages&) = delete;

  struct TState;

private:
  std::unique_ptr<TState> FState;
  TState* FBefore; // the run open before, where runs are nested
};

// A warning (or worse) a library gave, Domain its source (GLib's log domain, or empty): kept as
// the run's latest, and as its damage where it is the first that says a decoder filled in what
// it could not read. From any thread.
void KeepLibraryWarning(std::string_view Domain, const std::string& Message);

// The latest warning a library gave in this run; empty when none.
[[nodiscard]] std::string LastLibraryWarning();

// What a library said in this run of an image it could not read whole: damaged JPEG data that
// its decoder filled in, or a header with values that make no image. Empty while nothing was.
[[nodiscard]] std::string ReadDamage();

// Whether a warning of libtiff says that a decoder met damaged data and filled in the rest.
[[nodiscard]] bool ReportsTiffDamage(const std::string& Warning);

// A library's error text as one line, each repeated line once; a text ending in ':' gets the
// latest warning, which is where libvips reports some problems (a damaged PNG chunk, a short JPEG).
[[nodiscard]] std::string OneLine(const std::string& Message);

} // namespace unslant
