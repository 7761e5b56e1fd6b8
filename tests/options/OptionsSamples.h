// SPDX-License-Identifier: MIT
#pragma once

#include "Options.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

// Every member of Options, in declaration order. The binding names one variable per member, so it
// stops compiling when a member is added or removed: give the new member a value in
// EveryMemberChanged too.
inline auto Members(const TOptions& Options)
{
  const auto& [Files, DefaultOutputFileOptions, OutputFolder, OutputFileFormat, BackgroundColor,
               MaxAngle, ThresholdLevel, ForcedOutputFormat, SkipAngle, JpegCompressionQuality,
               TiffCompressionScheme, DefaultExecutable, CustomExecutablePath, ParallelFiles] =
    Options;
  return std::tie(Files, DefaultOutputFileOptions, OutputFolder, OutputFileFormat, BackgroundColor,
                  MaxAngle, ThresholdLevel, ForcedOutputFormat, SkipAngle, JpegCompressionQuality,
                  TiffCompressionScheme, DefaultExecutable, CustomExecutablePath, ParallelFiles);
}

inline constexpr std::size_t MemberCount =
  std::tuple_size_v<decltype(Members(std::declval<const TOptions&>()))>;

template <typename TTuple, std::size_t... I>
std::size_t EqualElementCount(const TTuple& A, const TTuple& B, std::index_sequence<I...>)
{
  return ((std::get<I>(A) == std::get<I>(B) ? 1u : 0u) + ...);
}

// How many members of A and B hold equal values.
inline std::size_t EqualMemberCount(const TOptions& A, const TOptions& B)
{
  return EqualElementCount(Members(A), Members(B), std::make_index_sequence<MemberCount>());
}

// Options in which every member differs from its default, with values that a save and a load keep
// as they are (Files aside, which is never saved).
inline TOptions EveryMemberChanged()
{
  TOptions Options;
  Options.Files = {"/a.png", "/b.png"};
  Options.DefaultOutputFileOptions = false;
  Options.OutputFolder = "/out/with \"quotes\" and ü";
  Options.OutputFileFormat = TFileFormat::ffJng;
  Options.BackgroundColor = 0x80336699;
  Options.MaxAngle = 12.5;
  Options.ThresholdLevel = 7;
  Options.ForcedOutputFormat = TForcedOutputFormat::fofRgba32;
  Options.SkipAngle = 0.25;
  Options.JpegCompressionQuality = 85;
  Options.TiffCompressionScheme = 5;
  Options.DefaultExecutable = false;
  Options.CustomExecutablePath = "/opt/unslant";
  Options.ParallelFiles = DefaultParallelFiles() == 12 ? 13 : 12;
  return Options;
}

template <typename T>
std::string MemberText(const T& Member)
{
  if constexpr (std::is_enum_v<T>)
    return std::to_string(static_cast<int>(Member));
  else
    return ::testing::PrintToString(Member);
}

// Shows every member when a comparison of whole options fails.
inline void PrintTo(const TOptions& Options, std::ostream* Out)
{
  std::string Text;
  std::apply([&](const auto&... Member) { ((Text += ", " + MemberText(Member)), ...); },
             Members(Options));
  *Out << "{" << Text.substr(2) << "}";
}
