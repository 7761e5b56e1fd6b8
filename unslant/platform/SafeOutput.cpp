// SPDX-License-Identifier: MIT
#include "SafeOutput.h"

#include "PathNames.h"
#include "Platform.h"

#include <functional>
#include <string_view>
#include <system_error>

namespace unslant {

namespace {

namespace fs = std::filesystem;

// Runs Step; a system error becomes a TOutputError that says what failed on which path.
template <typename TStep>
auto Reporting(const std::string& What, const std::string& Path, TStep&& Step)
{
  try {
    return std::invoke(std::forward<TStep>(Step));
  } catch (const std::system_error& Error) {
    throw TOutputError(What + " '" + Path + "': " + Error.code().message(),
                       Error.code().message());
  }
}

[[nodiscard]] fs::path FolderOf(const fs::path& Path)
{
  const fs::path Folder = Path.parent_path();
  return Folder.empty() ? fs::path(".") : Folder;
}

// A hidden name in Folder that is not taken yet, most likely.
[[nodiscard]] fs::path HiddenName(const fs::path& Folder)
{
  return Folder / FsPath(".unslant-" + UniqueNameSuffix());
}

[[noreturn]] void Refuse(const std::string& Text, const std::string& Reason)
{
  throw TOutputError("cannot write '" + Text + "': " + Reason, Reason);
}

// The last target of a chain of links from Path, which need not exist.
[[nodiscard]] fs::path LastTarget(fs::path Path)
{
  constexpr int MaxLinkHops = 40; // as the Linux kernel allows
  std::error_code Error;
  for (int Hop = 0; Hop < MaxLinkHops && fs::is_symlink(fs::symlink_status(Path, Error)); ++Hop) {
    const fs::path Next = fs::read_symlink(Path, Error);
    if (Error)
      break;
    Path = Next.is_absolute() ? Next : Path.parent_path() / Next;
  }
  return Path;
}

// The file that writing Text replaces: the path itself, or the file a link there leads to,
// which is replaced where it is so that the link stays and leads to the new file. What is not
// a regular file is refused, and so is a link that leads to no file unless Rules make that
// file.
[[nodiscard]] fs::path ReplacedFile(const std::string& Text, const TSafeOutputRules& Rules)
{
  const fs::path Path = FsPath(Text);
  if (const std::string Reason = platform::NotRegularReason(Path); !Reason.empty())
    Refuse(Text, Reason);
  std::error_code Error;
  if (!fs::is_symlink(fs::symlink_status(Path, Error)))
    return Path;
  return Reporting("cannot write", Text, [&] {
    if (fs::exists(fs::status(Path)))
      return fs::canonical(Path);
    if (!Rules.CreateLinkTarget)
      Refuse(Text, "a link to a file that does not exist");
    return LastTarget(Path);
  });
}

// Tries of a hidden name before the folder counts as full: a name is taken only by a file left
// behind by an earlier run.
constexpr int NameAttempts = 100;

} // namespace

TSafeOutput::TSafeOutput(const std::string& FinalPath, const TSafeOutputRules& Rules) :
  FFinalText(FinalPath),
  FFinalPath(ReplacedFile(FinalPath, Rules))
{
  // A rename replaces a file whatever its own protection says.
  if (Rules.RefuseUnwritable)
    if (const std::string Reason = platform::UnwritableReason(FFinalPath); !Reason.empty())
      Refuse(FFinalText, Reason);
  Reporting("cannot write in the folder of", FFinalText, [&] {
    FDescriptor = platform::OpenUnnamedFile(FolderOf(FFinalPath));
    if (FDescriptor < 0)
      CreateNamed();
  });
  if (Rules.KeepMode)
    platform::KeepPermissions(FDescriptor, FFinalPath);
}

TSafeOutput::~TSafeOutput()
{
  if (!FCommitted && !FTempPath.empty()) {
    const platform::TCleanupHeld Held;
    platform::RemoveFile(FTempPath);
    platform::ForgetTemporaryFile();
  }
  if (FDescriptor >= 0)
    platform::CloseFile(FDescriptor);
}

// A new hidden file beside the final one, recorded for the signal cleanup as it is made.
void TSafeOutput::CreateNamed()
{
  const fs::path Folder = FolderOf(FFinalPath);
  for (int Attempt = 0; Attempt < NameAttempts && FDescriptor < 0; ++Attempt) {
    const fs::path Name = HiddenName(Folder);
    const platform::TCleanupHeld Held;
    FDescriptor = platform::CreateNewFile(Name);
    if (FDescriptor >= 0) {
      FTempPath = Name;
      platform::RecordTemporaryFile(Name);
    }
  }
  if (FDescriptor < 0)
    throw std::system_error(std::make_error_code(std::errc::file_exists));
}

// Links the complete unnamed file: straight to the final path when that is free, else to a
// hidden name beside it, which then replaces the older file.
void TSafeOutput::LinkUnnamed()
{
  if (platform::LinkUnnamedFile(FDescriptor, FFinalPath)) {
    FCommitted = true;
    return;
  }
  const fs::path Folder = FolderOf(FFinalPath);
  for (int Attempt = 0; Attempt < NameAttempts && FTempPath.empty(); ++Attempt) {
    const fs::path Name = HiddenName(Folder);
    const platform::TCleanupHeld Held;
    if (platform::LinkUnnamedFile(FDescriptor, Name)) {
      FTempPath = Name;
      platform::RecordTemporaryFile(Name);
    }
  }
  if (FTempPath.empty())
    throw std::system_error(std::make_error_code(std::errc::file_exists));
}

void TSafeOutput::Commit()
{
  Reporting("cannot write", FFinalText, [&] {
    platform::FlushToDisc(FDescriptor);
    if (FTempPath.empty())
      LinkUnnamed();
    if (FCommitted)
      return;
    const platform::TCleanupHeld Held;
    platform::MoveIntoPlace(FTempPath, FFinalPath);
    FCommitted = true;
    platform::ForgetTemporaryFile();
  });
}

bool SameFile(const std::string& A, const std::string& B)
{
  std::error_code Error;
  return fs::equivalent(FsPath(A), FsPath(B), Error) && !Error;
}

bool IsFolder(const std::string& Path)
{
  std::error_code Error;
  return fs::is_directory(FsPath(Path), Error);
}

} // namespace unslant
