// SPDX-License-Identifier: MIT
#include "SafeOutput.h"

#include "ToolError.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace unslant {

namespace {

// The named temporary file's path, for the signal handler, which may only use a plain buffer.
std::array<char, 4096> PendingTemp{};
volatile std::sig_atomic_t HasPendingTemp = 0;

extern "C" void RemovePendingTemp(int Signal)
{
  if (HasPendingTemp)
    unlink(PendingTemp.data());
  std::signal(Signal, SIG_DFL);
  std::raise(Signal);
}

void SetPending(const std::string& Path)
{
  HasPendingTemp = 0;
  const std::size_t Length = std::min(Path.size(), PendingTemp.size() - 1);
  std::memcpy(PendingTemp.data(), Path.data(), Length);
  PendingTemp[Length] = '\0';
  HasPendingTemp = 1;
}

void ClearPending()
{
  HasPendingTemp = 0;
}

// The signals whose handlers remove the named temporary file.
constexpr std::array<int, 5> CleanupSignals{SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT};

// Holds the cleanup signals back while a named temporary file is made and recorded, so that
// the handler neither misses it nor removes a file of that name that is not the tool's.
class TSignalsHeld {
public:
  TSignalsHeld()
  {
    sigset_t Held;
    sigemptyset(&Held);
    for (int Signal : CleanupSignals)
      sigaddset(&Held, Signal);
    pthread_sigmask(SIG_BLOCK, &Held, &FBefore);
  }
  ~TSignalsHeld() { pthread_sigmask(SIG_SETMASK, &FBefore, nullptr); }
  TSignalsHeld(const TSignalsHeld&) = delete;
  TSignalsHeld& operator=(const TSignalsHeld&) = delete;

private:
  sigset_t FBefore;
};

[[nodiscard]] std::string FolderOf(const std::string& Path)
{
  const std::size_t Slash = Path.find_last_of('/');
  if (Slash == std::string::npos)
    return ".";
  return Slash == 0 ? "/" : Path.substr(0, Slash);
}

[[nodiscard]] TToolError SystemError(const std::string& What, const std::string& Path)
{
  return TToolError(What + " '" + Path + "': " + std::strerror(errno));
}

// Errors of open(O_TMPFILE) that mean the kernel or the file system has no unnamed files.
[[nodiscard]] bool NoUnnamedFiles(int Error)
{
  return Error == EOPNOTSUPP || Error == EISDIR || Error == EINVAL;
}

// mkstemp makes the file private; the output gets the usual permissions instead.
void GiveUsualPermissions(int File)
{
  const mode_t Mask = umask(0);
  umask(Mask);
  fchmod(File, 0666 & ~Mask);
}

// A hidden name in Folder that is not taken yet, most likely.
[[nodiscard]] std::string HiddenName(const std::string& Folder)
{
  static constexpr std::string_view Letters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937 Random{std::random_device{}()};
  std::string Name = Folder + "/.unslant-";
  std::uniform_int_distribution<std::size_t> Pick(0, Letters.size() - 1);
  for (int I = 0; I < 6; ++I)
    Name += Letters[Pick(Random)];
  return Name;
}

// Gives the unnamed file open as File the name Path; fails with EEXIST when Path is taken.
[[nodiscard]] bool LinkUnnamedFile(int File, const std::string& Path)
{
  if (linkat(File, "", AT_FDCWD, Path.c_str(), AT_EMPTY_PATH) == 0)
    return true;
  if (errno == EEXIST)
    return false;
  // Without the capability AT_EMPTY_PATH needs, the file is linked through /proc.
  const std::string Proc = "/proc/self/fd/" + std::to_string(File);
  return linkat(AT_FDCWD, Proc.c_str(), AT_FDCWD, Path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

} // namespace

TSafeOutput::TSafeOutput(std::string FinalPath) :
  FFinalPath(std::move(FinalPath))
{
  const std::string Folder = FolderOf(FFinalPath);
  FDescriptor = open(Folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (FDescriptor >= 0)
    return;
  if (!NoUnnamedFiles(errno))
    throw SystemError("cannot write in the folder of", FFinalPath);
  std::string Template = Folder + "/.unslant-XXXXXX";
  std::vector<char> Name(Template.begin(), Template.end());
  Name.push_back('\0');
  const TSignalsHeld Held;
  FDescriptor = mkostemp(Name.data(), O_CLOEXEC);
  if (FDescriptor < 0)
    throw SystemError("cannot write in the folder of", FFinalPath);
  GiveUsualPermissions(FDescriptor);
  FTempPath = Name.data();
  SetPending(FTempPath);
}

TSafeOutput::~TSafeOutput()
{
  if (!FCommitted && !FTempPath.empty()) {
    unlink(FTempPath.c_str());
    ClearPending();
  }
  close(FDescriptor);
}

// Links the complete unnamed file: straight to the final path when that is free, else to a
// hidden name beside it, which then replaces the older file.
void TSafeOutput::LinkUnnamed()
{
  if (LinkUnnamedFile(FDescriptor, FFinalPath)) {
    FCommitted = true;
    return;
  }
  if (errno != EEXIST)
    throw SystemError("cannot write", FFinalPath);
  const std::string Folder = FolderOf(FFinalPath);
  for (int Attempt = 0; Attempt < 100 && FTempPath.empty(); ++Attempt) {
    const std::string Name = HiddenName(Folder);
    const TSignalsHeld Held;
    if (LinkUnnamedFile(FDescriptor, Name)) {
      FTempPath = Name;
      SetPending(Name);
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (FTempPath.empty())
    throw SystemError("cannot write", FFinalPath);
}

void TSafeOutput::Commit()
{
  if (fsync(FDescriptor) != 0)
    throw SystemError("cannot write", FFinalPath);
  if (FTempPath.empty())
    LinkUnnamed();
  if (FCommitted)
    return;
  const TSignalsHeld Held;
  if (std::rename(FTempPath.c_str(), FFinalPath.c_str()) != 0)
    throw SystemError("cannot write", FFinalPath);
  FCommitted = true;
  ClearPending();
}

void InstallSignalCleanup()
{
  for (int Signal : CleanupSignals) {
    struct sigaction Current {};
    if (sigaction(Signal, nullptr, &Current) != 0 || Current.sa_handler == SIG_IGN)
      continue;
    struct sigaction Cleanup {};
    Cleanup.sa_handler = RemovePendingTemp;
    sigemptyset(&Cleanup.sa_mask);
    sigaction(Signal, &Cleanup, nullptr);
  }
}

bool SameFile(const std::string& A, const std::string& B)
{
  struct stat First {};
  struct stat Second {};
  if (stat(A.c_str(), &First) != 0 || stat(B.c_str(), &Second) != 0)
    return false;
  return First.st_dev == Second.st_dev && First.st_ino == Second.st_ino;
}

bool IsFolder(const std::string& Path)
{
  struct stat Status {};
  return stat(Path.c_str(), &Status) == 0 && S_ISDIR(Status.st_mode);
}

} // namespace unslant
