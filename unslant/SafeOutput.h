#pragma once

#include <string>

namespace unslant {

// A file written under a temporary name in the target's folder and renamed into place only
// when complete, so a failed or interrupted run leaves neither a partial file nor a damaged
// older one. Only one can be open at a time (the signal handlers clean up after it).
class TSafeOutput {
public:
  // Creates the temporary file; throws TToolError when the folder takes no new file.
  explicit TSafeOutput(std::string FinalPath);
  ~TSafeOutput();
  TSafeOutput(const TSafeOutput&) = delete;
  TSafeOutput& operator=(const TSafeOutput&) = delete;

  [[nodiscard]] const std::string& TempPath() const { return FTempPath; }
  // Moves the written temporary file to the final path; throws TToolError.
  void Commit();

private:
  std::string FFinalPath;
  std::string FTempPath;
  bool FCommitted = false;
};

// True when both paths name one existing file (also through links).
[[nodiscard]] bool SameFile(const std::string& A, const std::string& B);

} // namespace unslant
