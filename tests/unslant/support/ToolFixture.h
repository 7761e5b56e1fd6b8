// SPDX-License-Identifier: MIT
#pragma once

// The real unslant executable run on files made by the tests, in a temporary folder per test.

#include "NoUnnamedFiles.h"
#include "PageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tool_tests {

namespace fs = std::filesystem;
using fixtures::TPageKind;
using vips::VImage;

struct TRun {
  int ExitCode = -1;
  std::string Out;
  std::string Err;

  // The angles of the "Skew angle: " lines.
  [[nodiscard]] std::vector<double> Skews() const
  {
    std::vector<double> Angles;
    for (std::size_t At = Out.find("Skew angle: "); At != std::string::npos;
         At = Out.find("Skew angle: ", At + 1))
      Angles.push_back(std::stod(Out.substr(At + 12)));
    return Angles;
  }
  [[nodiscard]] double Skew() const
  {
    const std::vector<double> Angles = Skews();
    return Angles.empty() ? 1e9 : Angles.front();
  }
  [[nodiscard]] int Count(const std::string& Text) const
  {
    int Found = 0;
    for (std::size_t At = Out.find(Text); At != std::string::npos; At = Out.find(Text, At + 1))
      ++Found;
    return Found;
  }
};

inline std::string ReadFile(const fs::path& Path)
{
  std::ifstream File(Path, std::ios::binary);
  std::ostringstream Text;
  Text << File.rdbuf();
  return Text.str();
}

inline void WriteFile(const fs::path& Path, const std::string& Bytes)
{
  std::ofstream(Path, std::ios::binary) << Bytes;
}

// Where the tool's standard output and error go.
enum class TReport {
  Files,      // files the run's result reads
  GoneReader, // a pipe whose reader has gone, as when the program that started the tool closed
  Closed,     // nowhere: the descriptors are closed
};

// What the tool's process gets beyond the test's own environment.
struct TChildSetup {
  std::vector<std::pair<int, rlim_t>> Limits; // setrlimit: resource, soft and hard limit
  std::vector<int> Ignored;                   // signals ignored, as nohup leaves them
  std::vector<std::string> Environment;       // NAME=value, before the inherited ones
  bool NoUnnamedFiles = false; // as on a file system without them (RefuseUnnamedFiles)
  TReport Report = TReport::Files;
  std::string Program = UNSLANT_EXE; // the tool started: a copy of it elsewhere
};

class TToolFixture : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    ASSERT_EQ(VIPS_INIT("unslant_tool_test"), 0);
    // Files are rewritten under one name; libvips must not answer from its cache.
    vips_cache_set_max(0);
  }

  void SetUp() override
  {
    std::string Template = (fs::temp_directory_path() / "unslant-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(Template.data()), nullptr);
    FFolder = Template;
  }
  void TearDown() override { fs::remove_all(FFolder); }

  // Starts the tool in the test's folder with Args and Setup, standard output and error to
  // files; Finish waits for it.
  [[nodiscard]] pid_t Start(const std::vector<std::string>& Args,
                            const TChildSetup& Setup = {}) const
  {
    // Everything the child needs is made before fork: after it, only system calls.
    std::vector<std::string> All{Setup.Program};
    All.insert(All.end(), Args.begin(), Args.end());
    std::vector<char*> Argv;
    for (std::string& Arg : All)
      Argv.push_back(Arg.data());
    Argv.push_back(nullptr);
    std::vector<std::string> Environment = Setup.Environment;
    for (char** Variable = environ; *Variable; ++Variable)
      Environment.emplace_back(*Variable);
    std::vector<char*> Envp;
    for (std::string& Variable : Environment)
      Envp.push_back(Variable.data());
    Envp.push_back(nullptr);
    const std::string Folder = FFolder.string();
    const std::string OutFile = (FFolder / ".stdout").string();
    const std::string ErrFile = (FFolder / ".stderr").string();
    const pid_t Child = fork();
    if (Child == 0) {
      if (!Redirected(Setup.Report, OutFile, ErrFile) || chdir(Folder.c_str()) != 0
          || (Setup.NoUnnamedFiles && !RefuseUnnamedFiles()))
        _exit(126);
      for (const auto& [Resource, Limit] : Setup.Limits) {
        const rlimit Value{Limit, Limit};
        setrlimit(Resource, &Value);
      }
      for (int Signal : Setup.Ignored)
        signal(Signal, SIG_IGN);
      execve(Argv[0], Argv.data(), Envp.data());
      _exit(127);
    }
    return Child;
  }

  // Standard output and error sent where Report says, in the child before exec: only system
  // calls.
  static bool Redirected(TReport Report, const std::string& OutFile, const std::string& ErrFile)
  {
    if (Report == TReport::Closed)
      return close(1) == 0 && close(2) == 0;
    int Out = -1;
    int Err = -1;
    if (Report == TReport::GoneReader) {
      int Ends[2];
      if (pipe(Ends) != 0 || close(Ends[0]) != 0 || (Err = dup(Ends[1])) < 0)
        return false;
      Out = Ends[1];
    } else {
      Out = open(OutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      Err = open(ErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    const bool Done = Out >= 0 && Err >= 0 && dup2(Out, 1) >= 0 && dup2(Err, 2) >= 0;
    close(Out);
    close(Err);
    return Done;
  }

  [[nodiscard]] TRun Finish(pid_t Child) const
  {
    TRun Result;
    int Status = 0;
    if (Child > 0 && waitpid(Child, &Status, 0) == Child)
      Result.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    Result.Out = ReadFile(FFolder / ".stdout");
    Result.Err = ReadFile(FFolder / ".stderr");
    fs::remove(FFolder / ".stdout");
    fs::remove(FFolder / ".stderr");
    return Result;
  }

  [[nodiscard]] TRun Run(const std::vector<std::string>& Args, const TChildSetup& Setup = {}) const
  {
    return Finish(Start(Args, Setup));
  }

  [[nodiscard]] std::string Path(const std::string& Name) const
  {
    return (FFolder / Name).string();
  }

  // Args with each "@name" replaced by the path of name in the test's folder.
  [[nodiscard]] std::vector<std::string> WithPaths(const std::vector<std::string>& Args) const
  {
    std::vector<std::string> Result;
    for (const std::string& Arg : Args)
      Result.push_back(Arg.starts_with('@') ? Path(Arg.substr(1)) : Arg);
    return Result;
  }

  // A skewed text page saved under Name; returns its path.
  std::string SavePage(const std::string& Name, double Angle,
                       TPageKind Kind = TPageKind::Text) const
  {
    fixtures::Skewed(fixtures::MakePage(Kind), Angle).write_to_file(Path(Name).c_str());
    return Path(Name);
  }

  // Files in the test's folder other than Kept, to catch temporaries left behind.
  [[nodiscard]] std::vector<std::string> Leftovers(const std::vector<std::string>& Kept) const
  {
    std::vector<std::string> Others;
    for (const fs::directory_entry& Entry : fs::directory_iterator(FFolder)) {
      const std::string Name = Entry.path().filename().string();
      if (std::find(Kept.begin(), Kept.end(), Name) == Kept.end())
        Others.push_back(Name);
    }
    return Others;
  }

  fs::path FFolder;
};

} // namespace tool_tests
