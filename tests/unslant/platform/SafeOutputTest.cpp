// SPDX-License-Identifier: MIT
// The output written through a temporary file, and the checks of paths, on this system's own
// calls (also run as a Windows program).

#include "PathNames.h"
#include "Platform.h"
#include "SafeOutput.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The names in Folder, sorted.
std::vector<std::string> Entries(const fs::path& Folder)
{
  std::vector<std::string> Names;
  for (const fs::directory_entry& Entry : fs::directory_iterator(Folder)) {
    const std::u8string Name = Entry.path().filename().u8string();
    Names.emplace_back(Name.begin(), Name.end());
  }
  std::sort(Names.begin(), Names.end());
  return Names;
}

void Write(const unslant::TSafeOutput& Output, const std::string& Text)
{
  unslant::platform::WriteAll(Output.Descriptor(), Text.data(), Text.size());
}

class SafeOutput : public ::testing::Test {
protected:
  // Name is UTF-8 text, as the tool's paths are.
  void WriteFile(const std::string& Name, const std::string& Content) const
  {
    std::ofstream(FTemp.Path() / FsPath(Name), std::ios::binary) << Content;
  }
  [[nodiscard]] std::string ReadFile(const std::string& Name) const
  {
    std::ifstream In(FTemp.Path() / FsPath(Name), std::ios::binary);
    return {std::istreambuf_iterator<char>(In), {}};
  }

  TTempDir FTemp;
  // A name beyond ASCII: the path reaches the system as UTF-8 text on Linux, as UTF-16 on Windows.
  const std::string FName = "page \xC3\xBC.png";
  const std::string FPath = FTemp.Dir() + FName;
};

TEST_F(SafeOutput, NewFileAppearsWholeOnlyWhenCommitted)
{
  {
    unslant::TSafeOutput Output(FPath);
    Write(Output, "new page");
    EXPECT_FALSE(fs::exists(FTemp.Path() / FsPath(FName)));
    Output.Commit();
  }
  EXPECT_EQ(Entries(FTemp.Path()), std::vector<std::string>{FName});
  EXPECT_EQ(ReadFile(FName), "new page");
}

TEST_F(SafeOutput, OlderFileIsReplacedOnlyWhenCommitted)
{
  WriteFile(FName, "old page");
  {
    unslant::TSafeOutput Output(FPath);
    Write(Output, "new page");
    EXPECT_EQ(ReadFile(FName), "old page");
    Output.Commit();
  }
  EXPECT_EQ(Entries(FTemp.Path()), std::vector<std::string>{FName});
  EXPECT_EQ(ReadFile(FName), "new page");
}

TEST_F(SafeOutput, OutputNeverCommittedLeavesNothingAndNoOlderFileChanged)
{
  WriteFile("older.png", "old page");
  for (const std::string& Name : {std::string("older.png"), FName}) {
    SCOPED_TRACE(Name);
    unslant::TSafeOutput Output(FTemp.Dir() + Name);
    Write(Output, "half a page");
  }
  EXPECT_EQ(Entries(FTemp.Path()), std::vector<std::string>{"older.png"});
  EXPECT_EQ(ReadFile("older.png"), "old page");
}

TEST_F(SafeOutput, MissingFolderIsReportedWithThePath)
{
  const std::string Path = FTemp.Dir() + "missing/out.png";
  try {
    unslant::TSafeOutput Output(Path);
    FAIL() << "no error";
  } catch (const unslant::TOutputError& Error) {
    EXPECT_EQ(std::string(Error.what()).rfind("cannot write in the folder of '" + Path + "': ", 0),
              0u)
      << Error.what();
  }
}

TEST(PathChecks, FilesAndFoldersAreToldApart)
{
  TTempDir Temp;
  Temp.WriteFile("a.png", "a");
  Temp.WriteFile("b.png", "b");
  const std::string A = Temp.Dir() + "a.png";
  EXPECT_TRUE(unslant::SameFile(A, Temp.Dir() + "./a.png"));
  EXPECT_FALSE(unslant::SameFile(A, Temp.Dir() + "b.png"));
  EXPECT_FALSE(unslant::SameFile(A, Temp.Dir() + "missing.png"));
  EXPECT_TRUE(unslant::IsFolder(Temp.Dir()));
  EXPECT_FALSE(unslant::IsFolder(A));
  EXPECT_FALSE(unslant::IsFolder(Temp.Dir() + "missing"));

  EXPECT_EQ(unslant::platform::UnreadableReason(Temp.Path() / "a.png"), "");
  EXPECT_EQ(unslant::platform::UnreadableReason(Temp.Path()), "not a regular file");
  EXPECT_NE(unslant::platform::UnreadableReason(Temp.Path() / "missing.png"), "");
}

TEST(PlatformFiles, ReadAtReadsWhereAskedAndLessOnlyAtTheEnd)
{
  TTempDir Temp;
  Temp.WriteFile("data", "0123456789");
  const int File = unslant::platform::OpenForReading(Temp.Path() / "data");
  EXPECT_EQ(unslant::platform::FileSize(File), 10u);
  std::string Bytes(4, '\0');
  EXPECT_EQ(unslant::platform::ReadAt(File, 6, Bytes.data(), 4), 4);
  EXPECT_EQ(Bytes, "6789");
  // A second descriptor reads the same file; the first read moved no position.
  const int Copy = unslant::platform::DuplicateFile(File);
  EXPECT_EQ(unslant::platform::ReadAt(Copy, 1, Bytes.data(), 4), 4);
  EXPECT_EQ(Bytes, "1234");
  EXPECT_EQ(unslant::platform::ReadAt(File, 8, Bytes.data(), 4), 2);
  EXPECT_EQ(Bytes.substr(0, 2), "89");
  EXPECT_EQ(unslant::platform::ReadAt(File, 20, Bytes.data(), 4), 0);
  unslant::platform::CloseFile(Copy);
  unslant::platform::CloseFile(File);
  EXPECT_THROW((void)unslant::platform::OpenForReading(Temp.Path() / "missing"), std::system_error);
}

} // namespace
