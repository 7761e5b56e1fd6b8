// SPDX-License-Identifier: MIT
#include "PdfGeometry.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace unslant::pdf {

namespace {

constexpr double DegreesPerRadian = 57.295779513082320876798;

[[nodiscard]] TLinear Times(const TLinear& L, const TLinear& R)
{
  return {L.XX * R.XX + L.XY * R.YX, L.XX * R.XY + L.XY * R.YY, L.YX * R.XX + L.YY * R.YX,
          L.YX * R.XY + L.YY * R.YY};
}

} // namespace

TMatrix Followed(const TMatrix& First, const TMatrix& Next)
{
  return {First.A * Next.A + First.B * Next.C,
          First.A * Next.B + First.B * Next.D,
          First.C * Next.A + First.D * Next.C,
          First.C * Next.B + First.D * Next.D,
          First.E * Next.A + First.F * Next.C + Next.E,
          First.E * Next.B + First.F * Next.D + Next.F};
}

TBox Intersection(const TBox& A, const TBox& B)
{
  return {std::max(A.Left, B.Left), std::max(A.Bottom, B.Bottom), std::min(A.Right, B.Right),
          std::min(A.Top, B.Top)};
}

TBox UnitSquareBounds(const TMatrix& M)
{
  const double Xs[] = {M.E, M.E + M.A, M.E + M.C, M.E + M.A + M.C};
  const double Ys[] = {M.F, M.F + M.B, M.F + M.D, M.F + M.B + M.D};
  return {*std::min_element(std::begin(Xs), std::end(Xs)),
          *std::min_element(std::begin(Ys), std::end(Ys)),
          *std::max_element(std::begin(Xs), std::end(Xs)),
          *std::max_element(std::begin(Ys), std::end(Ys))};
}

TLinear PixelsOnScreen(const TMatrix& Placement, int Width, int Height, int Rotate)
{
  // Pixel (x, y) is the unit square's point (x / Width, 1 - y / Height).
  const TLinear ToUnit{1.0 / Width, 0, 0, -1.0 / Height};
  const TLinear ToUser{Placement.A, Placement.C, Placement.B, Placement.D};
  // /Rotate turns the page clockwise on screen; y still upwards here.
  const double R = Rotate / DegreesPerRadian;
  const TLinear Turned{std::cos(R), std::sin(R), -std::sin(R), std::cos(R)};
  const TLinear ToScreen{1, 0, 0, -1};
  return Times(ToScreen, Times(Turned, Times(ToUser, ToUnit)));
}

double SkewOnScreen(double AngleDeg, const TLinear& Grid)
{
  // A line skewed by AngleDeg rises to the right: direction (cos, -sin) with y downwards.
  const double R = AngleDeg / DegreesPerRadian;
  const double X = std::cos(R);
  const double Y = -std::sin(R);
  const double ScreenX = Grid.XX * X + Grid.XY * Y;
  const double ScreenY = Grid.YX * X + Grid.YY * Y;
  const double Direction = std::atan2(-ScreenY, ScreenX) * DegreesPerRadian;
  // From the nearest axis: into [-45, 45).
  return Direction - 90.0 * std::floor((Direction + 45.0) / 90.0);
}

TMatrix ClockwiseAbout(double ClockwiseDeg, double CentreX, double CentreY)
{
  // Clockwise on screen is clockwise in user space too (y upwards: a negative angle).
  const double R = -ClockwiseDeg / DegreesPerRadian;
  const double Cos = std::cos(R);
  const double Sin = std::sin(R);
  return {Cos,
          Sin,
          -Sin,
          Cos,
          CentreX - CentreX * Cos + CentreY * Sin,
          CentreY - CentreX * Sin - CentreY * Cos};
}

} // namespace unslant::pdf
