// SPDX-License-Identifier: MIT
#include "IniFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Counts the direct entries of a folder without descending; the saving tests use it to show that
// no temporary file stays behind.
std::ptrdiff_t EntriesIn(const std::filesystem::path& Folder)
{
  return std::distance(std::filesystem::directory_iterator(Folder), {});
}

} // namespace

class IniFile : public ::testing::Test {
protected:
  TTempDir FTemp;
  std::string Path(const std::string& Name = "test.ini") const { return FTemp.Dir() + Name; }
};

TEST_F(IniFile, MissingFileReadsAsEmpty)
{
  // Opening a missing file is no error, which lets a first save start from nothing.
  const TIniFile Ini(Path());
  EXPECT_FALSE(Ini.ValueExists("Options", "Key"));
  EXPECT_EQ(Ini.ReadString("Options", "Key", "dflt"), "dflt");
  EXPECT_EQ(Ini.Text(), "");
}

TEST_F(IniFile, NamesMatchWithoutCaseAndBlanksAreTrimmed)
{
  // Blanks around section, key and value go, as does the carriage return, but the quotes stay part
  // of the value. "Empty=" counts as an existing key, so it gives empty text and not the default.
  FTemp.WriteFile(
    "test.ini",
    "  [options]  \r\n  backgroundcolor =  \"#FF00FF00\"  \r\nEmpty=\r\n;Key=comment\r\n");
  const TIniFile Ini(Path());
  EXPECT_EQ(Ini.ReadString("Options", "BackgroundColor", ""), "\"#FF00FF00\"");
  EXPECT_TRUE(Ini.ValueExists("OPTIONS", "empty"));
  EXPECT_EQ(Ini.ReadString("Options", "Empty", "dflt"), "");
  EXPECT_FALSE(Ini.ValueExists("Options", ";Key"));
  EXPECT_FALSE(Ini.ValueExists("Options", "Key"));
}

TEST_F(IniFile, ValueIsTextAfterTheFirstEquals)
{
  FTemp.WriteFile("test.ini", "[S]\nPath=/a=b/c\n");
  EXPECT_EQ(TIniFile(Path()).ReadString("S", "Path", ""), "/a=b/c");
}

TEST_F(IniFile, KeysOutsideASectionAreNotFound)
{
  FTemp.WriteFile("test.ini", "Key=1\n[S]\nOther=2\n");
  const TIniFile Ini(Path());
  // An empty section name does not reach the lines above the first section either.
  EXPECT_FALSE(Ini.ValueExists("", "Key"));
  EXPECT_FALSE(Ini.ValueExists("S", "Key"));
}

TEST_F(IniFile, WritingUpdatesInPlaceAppendsKeysAndSections)
{
  FTemp.WriteFile("test.ini", "; top comment\n"
                              "[First]\n"
                              "a=1\n"
                              "; inner comment\n"
                              "b = 2\n"
                              "\n"
                              "[Third]\n"
                              "x=y\n");
  TIniFile Ini(Path());
  // Found in spite of the different case. The line keeps the file's spelling "b" but is rewritten
  // without the blanks around the equals sign.
  Ini.WriteString("first", "B", "20");
  // A new key goes after the last key of its section, ahead of the blank line that separates it
  // from [Third].
  Ini.WriteString("First", "c", "3");
  // A new section goes to the end, after a blank line.
  Ini.WriteString("New", "k", "v");
  Ini.UpdateFile();
  EXPECT_EQ(FTemp.ReadFile("test.ini"), PlatformLines("; top comment\n"
                                                      "[First]\n"
                                                      "a=1\n"
                                                      "; inner comment\n"
                                                      "b=20\n"
                                                      "c=3\n"
                                                      "\n"
                                                      "[Third]\n"
                                                      "x=y\n"
                                                      "\n"
                                                      "[New]\n"
                                                      "k=v\n"));
}

TEST_F(IniFile, LinesBeforeTheFirstSectionStayAsTheyWere)
{
  // Blank lines first, then bytes that would be a byte-order mark at the very start.
  const std::string Text = "\n\n\xEF\xBB\xBF[Options]\nDefaultOutputFileOptions=0\n[S]\nk=v\n";
  FTemp.WriteFile("test.ini", Text);
  TIniFile Ini(Path());
  // The mark counts only as the very first bytes of the file. Here it belongs to the line, so
  // "[Options]" is no section header and the key below lies outside a section.
  EXPECT_FALSE(Ini.ValueExists("Options", "DefaultOutputFileOptions"));
  Ini.UpdateFile();
  EXPECT_EQ(FTemp.ReadFile("test.ini"), PlatformLines(Text));
  // Read again after the save: had the blank lines been dropped, the mark would have moved to the
  // start, and the key would suddenly be found.
  EXPECT_FALSE(TIniFile(Path()).ValueExists("Options", "DefaultOutputFileOptions"));
}

TEST_F(IniFile, ByteOrderMarkIsWrittenBack)
{
  FTemp.WriteFile("test.ini", "\xEF\xBB\xBF[S]\nk=v\n");
  TIniFile Ini(Path());
  // The mark has to be skipped for "[S]" to be recognised as a header.
  EXPECT_EQ(Ini.ReadString("S", "k", ""), "v");
  Ini.WriteString("S", "k", "w");
  Ini.UpdateFile();
  EXPECT_EQ(FTemp.ReadFile("test.ini"), PlatformLines("\xEF\xBB\xBF[S]\nk=w\n"));
}

TEST_F(IniFile, SavingCreatesMissingFoldersAndLeavesNoTemporaryFile)
{
  const std::string Path = FTemp.Dir() + "a/b/c/test.ini";
  TIniFile Ini(Path);
  Ini.WriteString("S", "k", "v");
  Ini.UpdateFile();
  EXPECT_EQ(FTemp.ReadFile("a/b/c/test.ini"), PlatformLines("[S]\nk=v\n"));
  // The one entry is the saved file itself.
  EXPECT_EQ(EntriesIn(FTemp.Path() / "a/b/c"), 1);
}

TEST_F(IniFile, FolderThatCannotBeCreatedGivesTheErrorAndKeepsTheOldFile)
{
  FTemp.WriteFile("blocker", "a file where a folder should be");
  TIniFile Ini(FTemp.Dir() + "blocker/sub/test.ini");
  Ini.WriteString("S", "k", "v");
  try {
    Ini.UpdateFile();
    // FAIL returns from the test without throwing, so the handler below sees only errors from the
    // save.
    FAIL() << "no error";
  } catch (const std::runtime_error& Error) {
    // The message names the folder with its trailing separator, not the file.
    const std::string Folder = FTemp.Dir() + "blocker/sub/";
    EXPECT_EQ(std::string(Error.what()), "Could not create directory \"" + Folder + "\"");
  }
  EXPECT_EQ(FTemp.ReadFile("blocker"), "a file where a folder should be");
}

TEST_F(IniFile, FailedRenameLeavesTheOldEntryAndNoTemporaryFile)
{
  // A non-empty folder where the file should be: writing works, replacing fails.
  TIniFile Ini(FTemp.Dir() + "target.ini");
  // The object is opened while the name is still free, because opening a folder throws. Only then
  // is the folder put in the way of the save.
  Ini.WriteString("S", "k", "v");
  std::filesystem::create_directories(FTemp.Path() / "target.ini" / "child");
  EXPECT_THROW(Ini.UpdateFile(), std::runtime_error);
  EXPECT_TRUE(std::filesystem::is_directory(FTemp.Path() / "target.ini" / "child"));
  // Only the blocking folder remains, so the temporary file was removed after the failure.
  EXPECT_EQ(EntriesIn(FTemp.Path()), 1);
}

#ifndef _WIN32
TEST_F(IniFile, UnwritableFolderKeepsTheOldFileForAnOrdinaryUser)
{
  // Permission bits do not hold root back, so the save would succeed there.
  if (::geteuid() == 0)
    GTEST_SKIP() << "root can write into any folder";
  FTemp.WriteFile("test.ini", "[S]\nk=old\n");
  // Read and execute still let the file be opened, but no new file can be created beside it, and
  // saving needs one.
  std::filesystem::permissions(FTemp.Path(), std::filesystem::perms::owner_read
                                               | std::filesystem::perms::owner_exec);
  TIniFile Ini(Path());
  Ini.WriteString("S", "k", "new");
  EXPECT_THROW(Ini.UpdateFile(), std::runtime_error);
  EXPECT_EQ(FTemp.ReadFile("test.ini"), "[S]\nk=old\n");
}
#endif

// A read-only file is a choice of whoever made it so: the save fails with the platform's own
// error and leaves the file as it was.
TEST_F(IniFile, ReadOnlyFileFailsWithThePlatformsErrorForAnOrdinaryUser)
{
  FTemp.WriteFile("test.ini", "[S]\nk=old\n");
  std::filesystem::permissions(FTemp.Path() / "test.ini", std::filesystem::perms::owner_read);
  // Opening for appending tests the right to write without touching the content.
  if (std::ofstream(FTemp.Path() / "test.ini", std::ios::app))
    GTEST_SKIP() << "this user may write read-only files (root, also under Wine)";
  TIniFile Ini(Path());
  Ini.WriteString("S", "k", "new");
  try {
    Ini.UpdateFile();
    // Unlike FAIL, this lets the test go on to restore the permissions and check the file.
    ADD_FAILURE() << "saved over a read-only file";
  } catch (const std::runtime_error& Error) {
    EXPECT_EQ(std::string(Error.what()),
              "Unable to write file \"" + Path() + "\": " + std::strerror(EACCES));
  }
  std::filesystem::permissions(FTemp.Path() / "test.ini", std::filesystem::perms::owner_all);
  EXPECT_EQ(FTemp.ReadFile("test.ini"), "[S]\nk=old\n");
  EXPECT_EQ(EntriesIn(FTemp.Path()), 1);
}

#ifndef _WIN32
TEST_F(IniFile, SavingKeepsTheFilesPermissions)
{
  using std::filesystem::perms;
  // Saving replaces the file with a new one, so the mode has to be carried over. The last mode,
  // 0777, also shows that it is not cut by the umask: with 022, group and others would lose their
  // write bit.
  for (const perms Mode : {perms::owner_read | perms::owner_write,
                           perms::owner_read | perms::owner_write | perms::group_read,
                           perms::owner_all | perms::group_all | perms::others_all}) {
    SCOPED_TRACE(static_cast<int>(Mode));
    FTemp.WriteFile("test.ini", "[S]\nk=old\n");
    std::filesystem::permissions(FTemp.Path() / "test.ini", Mode);
    TIniFile Ini(Path());
    Ini.WriteString("S", "k", "new");
    Ini.UpdateFile();
    EXPECT_EQ(FTemp.ReadFile("test.ini"), "[S]\nk=new\n");
    EXPECT_EQ(std::filesystem::status(FTemp.Path() / "test.ini").permissions(), Mode);
  }
}

TEST_F(IniFile, NewFileGetsTheUsualPermissions)
{
  // A fixed mask makes the result independent of the environment: 0666 without 022 is 0644. The
  // mask belongs to the whole process, so the old one is put back after the save.
  const mode_t Mask = ::umask(022);
  TIniFile Ini(Path());
  Ini.WriteString("S", "k", "v");
  Ini.UpdateFile();
  ::umask(Mask);
  using std::filesystem::perms;
  EXPECT_EQ(std::filesystem::status(FTemp.Path() / "test.ini").permissions(),
            perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
}

// The link stays a link and its last target gets the new text, through one link or a chain, also
// when the target does not exist yet. The temporary file lies beside the target: the link's own
// folder may be closed to the user.
TEST_F(IniFile, SymbolicLinkIsWrittenThroughToItsTargetForAnOrdinaryUser)
{
  struct TCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Links; // link, what it points to
    bool TargetExists;
  };
  // A relative target is resolved from the folder of the link, so "../real/target.ini" in links/
  // leads to real/target.ini.
  const std::vector<TCase> Cases = {
    {"relative link", {{"links/test.ini", "../real/target.ini"}}, true},
    {"absolute link", {{"links/test.ini", FTemp.Dir() + "real/target.ini"}}, true},
    {"chain of links",
     {{"links/test.ini", "middle.ini"}, {"links/middle.ini", "../real/target.ini"}},
     true},
    {"dangling link", {{"links/test.ini", "../real/target.ini"}}, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Both folders are rebuilt so that no link or target of the previous case remains.
    std::filesystem::remove_all(FTemp.Path() / "links");
    std::filesystem::remove_all(FTemp.Path() / "real");
    std::filesystem::create_directories(FTemp.Path() / "links");
    std::filesystem::create_directories(FTemp.Path() / "real");
    for (const auto& [Link, To] : C.Links)
      std::filesystem::create_symlink(To, FTemp.Path() / Link);
    if (C.TargetExists)
      FTemp.WriteFile("real/target.ini", "[S]\nk=old\n");
    // Closed only after the links are made: they can still be followed, but a temporary file in
    // this folder would fail.
    std::filesystem::permissions(FTemp.Path() / "links", std::filesystem::perms::owner_read
                                                           | std::filesystem::perms::owner_exec);
    TIniFile Ini(Path("links/test.ini"));
    Ini.WriteString("S", "k", "new");
    // An error is recorded without leaving the loop, so the folder is opened again below and the
    // next case can remove it.
    EXPECT_NO_THROW(Ini.UpdateFile());
    std::filesystem::permissions(FTemp.Path() / "links", std::filesystem::perms::owner_all);
    // read_symlink gives the stored text without following it, so a link replaced by a file or
    // pointed elsewhere would show.
    for (const auto& [Link, To] : C.Links)
      EXPECT_EQ(std::filesystem::read_symlink(FTemp.Path() / Link), To);
    EXPECT_EQ(FTemp.ReadFile("real/target.ini"), "[S]\nk=new\n");
    // One entry per link, two for the chain, means that nothing was added here.
    EXPECT_EQ(EntriesIn(FTemp.Path() / "links"), static_cast<std::ptrdiff_t>(C.Links.size()));
    EXPECT_EQ(EntriesIn(FTemp.Path() / "real"), 1);
  }
}

#endif

TEST_F(IniFile, UnreadableFileThrowsOnOpening)
{
  // A folder under the file's name exists but cannot be read as a file. That is an error, whereas
  // a missing file reads as empty.
  std::filesystem::create_directories(FTemp.Path() / "dir.ini");
  EXPECT_THROW(TIniFile(FTemp.Dir() + "dir.ini"), std::runtime_error);
}
