// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

namespace unslant {

// Why an output cannot be written, naming its path: "cannot write 'PATH': reason" or "cannot
// write in the folder of 'PATH': reason".
class TOutputError : public std::runtime_error {
public:
  TOutputError(const std::string& What, std::string Reason) :
    std::runtime_error(What),
    FReason(std::move(Reason))
  {
  }

  // The reason alone: the system's, or what stands at the path.
  [[nodiscard]] const std::string& Reason() const { return FReason; }

private:
  std::string FReason;
};

// How a TSafeOutput treats what stands at its path beyond the rules every one keeps.
struct TSafeOutputRules {
  bool KeepMode = false;         // the new file gets the permissions of the file it replaces
  bool CreateLinkTarget = false; // a link to no file makes the file it leads to
  bool RefuseUnwritable = false; // a file this user may not change is refused (a rename would not)
};

// A file written through a temporary file in the target's folder and put in place only when
// complete, so a failed or interrupted run leaves neither a partial file nor a damaged older
// one. Where the file system allows, the temporary file has no name until it is complete, so
// even a killed run leaves nothing behind; elsewhere it is a hidden named file, removed on
// failure and by the signal cleanup. Only one can be open at a time. An output that is a link
// is written through: the file it leads to is replaced, in that file's folder.
class TSafeOutput {
public:
  // Creates the temporary file; throws TOutputError when the folder takes no new file, or when
  // the final path names something other than a regular file or a link to one, or what Rules
  // refuse.
  explicit TSafeOutput(const std::string& FinalPath, const TSafeOutputRules& Rules = {});
  ~TSafeOutput();
  TSafeOutput(const TSafeOutput&) = delete;
  TSafeOutput& operator=(const TSafeOutput&) = delete;

  // The open temporary file, for reading and writing.
  [[nodiscard]] int Descriptor() const { return FDescriptor; }
  // Flushes the temporary file to disc and puts it in place of the final path; throws
  // TOutputError.
  void Commit();

private:
  void CreateNamed();
  void LinkUnnamed();

  std::string FFinalText;           // the final path as given, for messages
  std::filesystem::path FFinalPath; // the file replaced: through a link, the one it leads to
  std::filesystem::path FTempPath;  // empty while the temporary file has no name
  int FDescriptor = -1;
  bool FCommitted = false;
};

// True when both paths name one existing file (also through links).
[[nodiscard]] bool SameFile(const std::string& A, const std::string& B);

// True when Path names an existing folder (also through a link).
[[nodiscard]] bool IsFolder(const std::string& Path);

} // namespace unslant
