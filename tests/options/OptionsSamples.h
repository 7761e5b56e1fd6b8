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
  const auto& [files, defaultOutputFileOptions, outputFolder, outputFileFormat, backgroundColor,
               maxAngle, thresholdLevel, forcedOutputFormat, skipAngle, jpegCompressionQuality,
               tiffCompressionScheme, defaultExecutable, customExecutablePath, parallelFiles] =
    Options;
  return std::tie(files, defaultOutputFileOptions, outputFolder, outputFileFormat, backgroundColor,
                  maxAngle, thresholdLevel, forcedOutputFormat, skipAngle, jpegCompressionQuality,
                  tiffCompressionScheme, defaultExecutable, customExecutablePath, parallelFiles);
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
  TOptions options;
  options.Files = {"/a.png", "/b.png"};
  options.DefaultOutputFileOptions = false;
  options.OutputFolder = "/out/with \"quotes\" and ü";
  options.OutputFileFormat = TFileFormat::ffJng;
  options.BackgroundColor = 0x80336699;
  options.MaxAngle = 12.5;
  options.ThresholdLevel = 7;
  options.ForcedOutputFormat = TForcedOutputFormat::fofRgba32;
  options.SkipAngle = 0.25;
  options.JpegCompressionQuality = 85;
  options.TiffCompressionScheme = 5;
  options.DefaultExecutable = false;
  options.CustomExecutablePath = "/opt/unslant";
  options.ParallelFiles = 12;
  return options;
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
  std::string text;
  std::apply([&](const auto&... member) { ((text += ", " + MemberText(member)), ...); },
             Members(Options));
  *Out << "{" << text.substr(2) << "}";
}
