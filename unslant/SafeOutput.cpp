#include "SafeOutput.h"

#include "ToolError.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace unslant {

namespace {

// The open temporary file's path, for the signal handler, which may only use a plain buffer.
std::array<char, 4096> PendingTemp{};

extern "C" void RemovePendingTemp(int Signal)
{
  if (PendingTemp[0])
    unlink(PendingTemp.data());
  std::signal(Signal, SIG_DFL);
  std::raise(Signal);
}

void SetPending(const std::string& Path)
{
  const std::size_t Length = std::min(Path.size(), PendingTemp.size() - 1);
  std::memcpy(PendingTemp.data(), Path.data(), Length);
  PendingTemp[Length] = '\0';
  for (int Signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
    std::signal(Signal, RemovePendingTemp);
}

void ClearPending()
{
  PendingTemp[0] = '\0';
}

[[nodiscard]] std::string FolderOf(const std::string& Path)
{
  const std::size_t Slash = Path.find_last_of('/');
  if (Slash == std::string::npos)
    return ".";
  return Slash == 0 ? "/" : Path.substr(0, Slash);
}

[[nodiscard]] std::string SystemError(const std::string& What, const std::string& Path)
{
  return What + " '" + Path + "': " + std::strerror(errno);
}

// mkstemp makes the file private; the output gets the usual permissions instead.
void GiveUsualPermissions(int File)
{
  const mode_t Mask = umask(0);
  umask(Mask);
  fchmod(File, 0666 & ~Mask);
}

} // namespace

TSafeOutput::TSafeOutput(std::string FinalPath) :
  FFinalPath(std::move(FinalPath))
{
  std::string Template = FolderOf(FFinalPath) + "/.unslant-XXXXXX";
  std::vector<char> Name(Template.begin(), Template.end());
  Name.push_back('\0');
  const int File = mkstemp(Name.data());
  if (File < 0)
    throw TToolError(SystemError("cannot write in the folder of", FFinalPath));
  GiveUsualPermissions(File);
  close(File);
  FTempPath = Name.data();
  SetPending(FTempPath);
}

TSafeOutput::~TSafeOutput()
{
  if (FCommitted)
    return;
  unlink(FTempPath.c_str());
  ClearPending();
}

void TSafeOutput::Commit()
{
  if (std::rename(FTempPath.c_str(), FFinalPath.c_str()) != 0)
    throw TToolError(SystemError("cannot write", FFinalPath));
  FCommitted = true;
  ClearPending();
}

bool SameFile(const std::string& A, const std::string& B)
{
  struct stat First {};
  struct stat Second {};
  if (stat(A.c_str(), &First) != 0 || stat(B.c_str(), &Second) != 0)
    return false;
  return First.st_dev == Second.st_dev && First.st_ino == Second.st_ino;
}

} // namespace unslant
