// SPDX-License-Identifier: MIT
// The one program and its libvips part, a module it loads only when a file needs libvips: a
// 1-bit TIFF file needs none, any other file names the module where it is missing or belongs to
// another build.

#include "BuildId.h"
#include "ToolFixture.h"

#include <algorithm>
#include <string>

namespace {

using namespace tool_tests;

class ProgramParts : public TToolFixture {
protected:
  // The program copied to Folder/bin, with its module at the same place from there as in the
  // build (none when !WithModule); the copy's path.
  [[nodiscard]] std::string CopyProgram(bool WithModule) const
  {
    const fs::path Program = UNSLANT_EXE;
    const fs::path Module = UNSLANT_VIPS_MODULE;
    const fs::path Bin = Path("copy/bin");
    fs::create_directories(Bin);
    fs::copy_file(Program, Bin / Program.filename());
    if (WithModule) {
      const fs::path Copied = Bin / fs::relative(Module, Program.parent_path());
      fs::create_directories(Copied.parent_path());
      fs::copy_file(Module, Copied);
    }
    return (Bin / Program.filename()).string();
  }

  [[nodiscard]] std::string ModuleCopy() const
  {
    const fs::path Program = UNSLANT_EXE;
    return (Path("copy/bin") / fs::relative(UNSLANT_VIPS_MODULE, Program.parent_path())).string();
  }
};

TEST_F(ProgramParts, MissingModuleIsNamedAndOneBitFilesNeedNone)
{
  TChildSetup Alone;
  Alone.Program = CopyProgram(false);
  SavePage("page.png", 2.0);
  fixtures::Skewed(fixtures::MakePage(TPageKind::Text), 2.0)
    .relational_const(VIPS_OPERATION_RELATIONAL_MORE, {128})
    .write_to_file((Path("page.tif") + "[compression=ccittfax4,bitdepth=1]").c_str());

  const TRun Png = Run({"-o", Path("out.png"), Path("page.png")}, Alone);
  EXPECT_EQ(Png.ExitCode, 1);
  EXPECT_EQ(Png.Err, "unslant: cannot load the libvips part '" + ModuleCopy()
                       + "': " + ModuleCopy() + ": cannot open shared object file: No such file"
                       + " or directory\n");
  EXPECT_FALSE(fs::exists(Path("out.png")));

  const TRun Tiff = Run({"-o", Path("out.tif"), Path("page.tif")}, Alone);
  EXPECT_EQ(Tiff.ExitCode, 0) << Tiff.Err;
  EXPECT_TRUE(fs::exists(Path("out.tif")));
}

TEST_F(ProgramParts, ModuleOfAnotherBuildIsRefused)
{
  TChildSetup Copied;
  Copied.Program = CopyProgram(true);
  // The same module but for its build's identity.
  std::string Bytes = ReadFile(ModuleCopy());
  const std::string Id = UNSLANT_BUILD_ID;
  const std::size_t At = Bytes.find(Id);
  ASSERT_NE(At, std::string::npos);
  Bytes[At + Id.size() - 1] = Bytes[At + Id.size() - 1] == 'Z' ? 'Y' : 'Z';
  WriteFile(ModuleCopy(), Bytes);
  SavePage("page.png", 2.0);

  const TRun Result = Run({"-o", Path("out.png"), Path("page.png")}, Copied);
  EXPECT_EQ(Result.ExitCode, 1);
  EXPECT_EQ(Result.Err, "unslant: cannot load the libvips part '" + ModuleCopy()
                          + "': it belongs to another build of unslant\n");
  EXPECT_FALSE(fs::exists(Path("out.png")));
}

TEST_F(ProgramParts, CopyWithItsModuleStraightensAsTheBuildDoes)
{
  TChildSetup Copied;
  Copied.Program = CopyProgram(true);
  SavePage("page.png", 2.0);
  const TRun Result = Run({"-o", Path("copy.png"), Path("page.png")}, Copied);
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  ASSERT_EQ(Run({"-o", Path("build.png"), Path("page.png")}).ExitCode, 0);
  EXPECT_TRUE(ReadFile(Path("copy.png")) == ReadFile(Path("build.png")));
}

} // namespace
