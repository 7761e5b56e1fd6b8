// SPDX-License-Identifier: MIT
#pragma once

// Plane geometry of a PDF page: PDF matrices, boxes, and how an angle found on an image's pixels
// becomes the skew of the page as it is displayed.

namespace unslant::pdf {

// A PDF matrix [A B C D E F]: x' = A x + C y + E, y' = B x + D y + F.
struct TMatrix {
  double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0;
};

// The map that applies First, then Next: "M cm" makes the CTM Followed(M, CTM).
[[nodiscard]] TMatrix Followed(const TMatrix& First, const TMatrix& Next);

// A rectangle in user space units.
struct TBox {
  double Left = 0, Bottom = 0, Right = 0, Top = 0;

  [[nodiscard]] double Width() const { return Right - Left; }
  [[nodiscard]] double Height() const { return Top - Bottom; }
  [[nodiscard]] bool Empty() const { return !(Width() > 0 && Height() > 0); }
};

// The part of A inside B (empty where they do not meet).
[[nodiscard]] TBox Intersection(const TBox& A, const TBox& B);

// The bounding box of the unit square mapped by M.
[[nodiscard]] TBox UnitSquareBounds(const TMatrix& M);

// A 2 x 2 linear map on column vectors: (x, y) -> (XX x + XY y, YX x + YY y).
struct TLinear {
  double XX = 1, XY = 0, YX = 0, YY = 1;
};

// How an image's pixel grid (x to the right, y downwards, as its rows are stored) lies on the
// screen (x to the right, y downwards) when its unit square is drawn with Placement on a page
// displayed turned clockwise by Rotate degrees. Only directions matter: sizes and offsets drop.
[[nodiscard]] TLinear PixelsOnScreen(const TMatrix& Placement, int Width, int Height, int Rotate);

// The skew on screen (the detector's sign: positive when the content is turned
// counter-clockwise) of content found skewed by AngleDeg on a grid that lies on the screen as
// Grid says: the direction of its lines mapped to the screen, measured from the nearest axis.
[[nodiscard]] double SkewOnScreen(double AngleDeg, const TLinear& Grid);

// The matrix that turns user space clockwise on screen by ClockwiseDeg about Centre: the same
// whatever the page's /Rotate, since turns about a point commute.
[[nodiscard]] TMatrix ClockwiseAbout(double ClockwiseDeg, double CentreX, double CentreY);

} // namespace unslant::pdf
