// SPDX-License-Identifier: MIT
#pragma once

// The few calls of the tool that differ between POSIX systems and Windows, implemented once for
// each in PlatformPosix.cpp and PlatformWindows.cpp. Files are C runtime descriptors, which
// libvips takes on both. Failures throw std::system_error, whose code's message is
// the system's reason.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace unslant::platform {

// The command line after the program name, as UTF-8 (on Windows read from the UTF-16 command
// line, as argv is in the ANSI code page).
[[nodiscard]] std::vector<std::string> CommandLineArguments(int Argc, char** Argv);

// A new file in Folder without a name, open for reading and writing, where the system and the
// file system have such files; else -1.
[[nodiscard]] int OpenUnnamedFile(const std::filesystem::path& Folder);
// Gives the unnamed file open as File the name Path; false when Path is taken.
[[nodiscard]] bool LinkUnnamedFile(int File, const std::filesystem::path& Path);

// A new file Path with the usual permissions, open for reading and writing; -1 when Path is
// taken. A named temporary file is recorded for the signal cleanup until it is moved or
// removed; make it and record it while the cleanup is held back (TCleanupHeld).
[[nodiscard]] int CreateNewFile(const std::filesystem::path& Path);

// An existing file Path, open for reading only.
[[nodiscard]] int OpenForReading(const std::filesystem::path& Path);
// The size of the open file File in bytes.
[[nodiscard]] std::uint64_t FileSize(int File);
// Up to Length bytes of File at Offset, less only at the file's end; the count read, or -1 with
// errno set. At Offset whatever the file's position, so that threads may read one file at once.
[[nodiscard]] std::ptrdiff_t ReadAt(int File, std::uint64_t Offset, void* Data, std::size_t Length);
// A second descriptor of the open file File, for a library that closes what it is given.
[[nodiscard]] int DuplicateFile(int File);

// Writes all of Bytes to File.
void WriteAll(int File, const char* Bytes, std::size_t Size);
// Flushes File's data to the disc.
void FlushToDisc(int File);
void CloseFile(int File) noexcept;

// Puts the file From in place of To, replacing an older file To in one step.
void MoveIntoPlace(const std::filesystem::path& From, const std::filesystem::path& To);
// Removes the temporary file Path; a missing file is no error.
void RemoveFile(const std::filesystem::path& Path) noexcept;

// Installs the handlers that remove the recorded temporary file when the tool is ended by a
// signal; a signal ignored when the tool started (nohup), or handled already, keeps that. A
// file grown past the size limit (ulimit -f) and a report whose reader has gone are errors of
// the write, or no error at all, not ends of the tool: their signals are ignored.
void InstallSignalCleanup();
// Records Path as the file the signal cleanup removes, or forgets it.
void RecordTemporaryFile(const std::filesystem::path& Path) noexcept;
void ForgetTemporaryFile() noexcept;

// Holds the cleanup back while a temporary file is made, named, recorded, moved or removed, so
// that it neither misses the file nor removes another file of that name.
class TCleanupHeld {
public:
  TCleanupHeld();
  ~TCleanupHeld();
  TCleanupHeld(const TCleanupHeld&) = delete;
  TCleanupHeld& operator=(const TCleanupHeld&) = delete;

private:
  struct TBefore;
  std::unique_ptr<TBefore> FBefore; // what was held back before, where signals are held
};

// This program's own executable file.
[[nodiscard]] std::filesystem::path OwnExecutable();
// The function Name of the library Library (a part of the program built as a library of its
// own), which is loaded for the life of the process on the first call, its symbols bound as they
// are first used and kept from the libraries loaded after it. Throws std::runtime_error with
// the system's reason where the library cannot be loaded or has no such function.
[[nodiscard]] void* LibraryFunction(const std::filesystem::path& Library, const char* Name);

// Opens the null device as standard input, output and error where they are closed, so that no
// file the tool opens takes their numbers and gets its report written into it.
void OpenClosedStandardStreams();

// "not a regular file" when Path names, also through links, an existing pipe, device, socket
// or folder, else empty: such a file is neither read (it would be read without end, or wait
// for a writer) nor replaced (it would be taken from whatever else uses it).
[[nodiscard]] inline std::string NotRegularReason(const std::filesystem::path& Path)
{
  std::error_code Error;
  const std::filesystem::file_status Status = std::filesystem::status(Path, Error);
  return !Error && std::filesystem::exists(Status) && !std::filesystem::is_regular_file(Status)
           ? "not a regular file"
           : "";
}

// Empty when Path is a regular file that opens for reading, else why it cannot be read.
[[nodiscard]] std::string UnreadableReason(const std::filesystem::path& Path);
// Empty when this user may change the file Path, or it does not exist, else why not; a pipe of
// that name is not waited on.
[[nodiscard]] std::string UnwritableReason(const std::filesystem::path& Path);
// Gives the open file File the permissions of the file Path, where there is one; where the file
// system has none, the file keeps its own.
void KeepPermissions(int File, const std::filesystem::path& Path) noexcept;

} // namespace unslant::platform
