// SPDX-License-Identifier: MIT
#include "PageVerdict.h"

#include "PageReport.h"

#include <cmath>
#include <iostream>

namespace unslant {

namespace {

[[nodiscard]] TPageVerdict VerdictOf(const std::optional<TDetectedSkew>& Found, double Rotation)
{
  if (Found && Found->Verdict == skew::TSkewVerdict::Blank)
    return TPageVerdict::Blank;
  if (Found && Found->Verdict == skew::TSkewVerdict::NotConfident)
    return Found->Beyond ? TPageVerdict::BeyondMaxAngle : TPageVerdict::NoSkewFound;
  return Rotation != 0.0 ? TPageVerdict::Rotated : TPageVerdict::Straight;
}

} // namespace

std::string_view VerdictName(TPageVerdict Verdict)
{
  switch (Verdict) {
  case TPageVerdict::Rotated:
    return "rotated";
  case TPageVerdict::Straight:
    return "straight";
  case TPageVerdict::NoSkewFound:
    return "no-skew-found";
  case TPageVerdict::BeyondMaxAngle:
    return "beyond-max-angle";
  case TPageVerdict::Blank:
    return "blank";
  }
  return "";
}

TPageTurn ReportTurn(const std::optional<TDetectedSkew>& Found, const TToolArguments& Arguments)
{
  const double Skew = ReportSkew(Found, Arguments);
  if (Found && Found->Beyond)
    std::cout << "Skew of about " << Degrees(*Found->Beyond, "%+.2f")
              << " degrees is beyond the max angle of " << Degrees(Arguments.MaxAngle, "%.2f")
              << " degrees\n";
  const double Rotation = RotationFor(Skew, Arguments);
  return {Rotation, VerdictOf(Found, Rotation)};
}

void PrintResult(TPageVerdict Verdict)
{
  std::cout << "Result: " << VerdictName(Verdict) << '\n';
}

void TPageResults::Written(int Index, TPageVerdict Verdict)
{
  if (Index + 1 < FCount)
    PrintResult(Verdict);
  else
    FLast = Verdict;
}

void TPageResults::Complete() const
{
  if (FLast)
    PrintResult(*FLast);
}

} // namespace unslant
