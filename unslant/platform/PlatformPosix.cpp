// SPDX-License-Identifier: MIT
// The platform calls on Linux and other POSIX systems.

#include "Platform.h"

#include "SystemCalls.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <system_error>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace unslant::platform {

namespace {

[[noreturn]] void ThrowErrno()
{
  throw std::system_error(errno, std::generic_category());
}

// The signals whose handlers remove the recorded temporary file: those that end the tool
// unless caught, but for the faults (SIGSEGV and the like), whose handlers belong to debuggers
// and sanitizers.
constexpr std::array<int, 10> CleanupSignals{SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGXCPU,
                                             SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};
// A write past the file size limit fails with EFBIG, a write to a pipe nobody reads with EPIPE.
constexpr std::array<int, 2> IgnoredSignals{SIGXFSZ, SIGPIPE};

// Errors of open(O_TMPFILE) that mean the kernel or the file system has no unnamed files.
[[nodiscard]] bool NoUnnamedFiles(int Error)
{
  return Error == EOPNOTSUPP || Error == EISDIR || Error == EINVAL;
}

} // namespace

std::vector<std::string> CommandLineArguments(int Argc, char** Argv)
{
  return {Argv + 1, Argv + Argc};
}

int OpenUnnamedFile(const std::filesystem::path& Folder)
{
  const int File = open(Folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (File < 0 && !NoUnnamedFiles(errno))
    ThrowErrno();
  return File;
}

bool LinkUnnamedFile(int File, const std::filesystem::path& Path)
{
  if (linkat(File, "", AT_FDCWD, Path.c_str(), AT_EMPTY_PATH) == 0)
    return true;
  if (errno == EEXIST)
    return false;
  // Without the capability AT_EMPTY_PATH needs, the file is linked through /proc.
  const std::string Proc = "/proc/self/fd/" + std::to_string(File);
  if (linkat(AT_FDCWD, Proc.c_str(), AT_FDCWD, Path.c_str(), AT_SYMLINK_FOLLOW) == 0)
    return true;
  if (errno == EEXIST)
    return false;
  ThrowErrno();
}

int CreateNewFile(const std::filesystem::path& Path)
{
  const int File = open(Path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
  if (File < 0 && errno != EEXIST)
    ThrowErrno();
  return File;
}

int OpenForReading(const std::filesystem::path& Path)
{
  const int File = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (File < 0)
    ThrowErrno();
  return File;
}

std::uint64_t FileSize(int File)
{
  struct stat Status {};
  if (fstat(File, &Status) != 0)
    ThrowErrno();
  return static_cast<std::uint64_t>(Status.st_size);
}

std::ptrdiff_t system::ReadSomeAt(int File, std::uint64_t Offset, void* Data, std::size_t Length)
{
  return pread(File, Data, Length, static_cast<off_t>(Offset));
}

int DuplicateFile(int File)
{
  const int Copy = fcntl(File, F_DUPFD_CLOEXEC, 0);
  if (Copy < 0)
    ThrowErrno();
  return Copy;
}

std::ptrdiff_t system::WriteSome(int File, const char* Bytes, std::size_t Length)
{
  return write(File, Bytes, Length);
}

void FlushToDisc(int File)
{
  if (fsync(File) != 0)
    ThrowErrno();
}

void CloseFile(int File) noexcept
{
  close(File);
}

void MoveIntoPlace(const std::filesystem::path& From, const std::filesystem::path& To)
{
  if (std::rename(From.c_str(), To.c_str()) != 0)
    ThrowErrno();
}

void RemoveFile(const std::filesystem::path& Path) noexcept
{
  unlink(Path.c_str());
}

void system::RemoveFromHandler(const char* Path) noexcept
{
  unlink(Path);
}

void InstallSignalCleanup()
{
  for (int Signal : IgnoredSignals)
    std::signal(Signal, SIG_IGN);
  for (int Signal : CleanupSignals) {
    struct sigaction Current {};
    if (sigaction(Signal, nullptr, &Current) != 0 || Current.sa_handler != SIG_DFL)
      continue;
    struct sigaction Cleanup {};
    Cleanup.sa_handler = system::RemovePendingTemp;
    sigemptyset(&Cleanup.sa_mask);
    sigaction(Signal, &Cleanup, nullptr);
  }
}

struct TCleanupHeld::TBefore {
  sigset_t Mask;
};

TCleanupHeld::TCleanupHeld() :
  FBefore(std::make_unique<TBefore>())
{
  sigset_t Held;
  sigemptyset(&Held);
  for (int Signal : CleanupSignals)
    sigaddset(&Held, Signal);
  pthread_sigmask(SIG_BLOCK, &Held, &FBefore->Mask);
}

TCleanupHeld::~TCleanupHeld()
{
  pthread_sigmask(SIG_SETMASK, &FBefore->Mask, nullptr);
}

void OpenClosedStandardStreams()
{
  for (int Stream = STDIN_FILENO; Stream <= STDERR_FILENO; ++Stream)
    if (fcntl(Stream, F_GETFD) < 0 && errno == EBADF) {
      // The lowest free number: this stream's, as the ones below it are open.
      const int Null = open("/dev/null", O_RDWR);
      if (Null >= 0 && Null != Stream)
        close(Null);
    }
}

std::string UnwritableReason(const std::filesystem::path& Path)
{
  const int File = open(Path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (File >= 0)
    close(File);
  return File >= 0 || errno == ENOENT ? std::string() : std::generic_category().message(errno);
}

void KeepPermissions(int File, const std::filesystem::path& Path) noexcept
{
  struct stat Status {};
  if (stat(Path.c_str(), &Status) == 0 && S_ISREG(Status.st_mode))
    (void)fchmod(File, Status.st_mode & 07777);
}

std::filesystem::path OwnExecutable()
{
  return std::filesystem::read_symlink("/proc/self/exe");
}

void* LibraryFunction(const std::filesystem::path& Library, const char* Name)
{
  void* Handle = dlopen(Library.c_str(), RTLD_LAZY | RTLD_LOCAL);
  void* Function = Handle ? dlsym(Handle, Name) : nullptr;
  if (!Function)
    throw std::runtime_error(dlerror());
  return Function;
}

} // namespace unslant::platform
