// SPDX-License-Identifier: MIT
#pragma once

// Turning a page by a known skew, for the tool's tests and the skew benchmark's pages.

#include <cmath>
#include <numbers>
#include <vector>

#include <vips/vips8>

namespace fixtures {

// The page's content turned counter-clockwise on screen by AngleDeg (the tool's positive
// skew), about the centre, same size, corners in Background.
inline vips::VImage Skewed(const vips::VImage& Page, double AngleDeg, double Background = 255.0)
{
  const double Radians = -AngleDeg * std::numbers::pi / 180.0;
  const double C = std::cos(Radians);
  const double S = std::sin(Radians);
  return Page.affine({C, -S, S, C},
                     vips::VImage::option()
                       ->set("interpolate", vips::VInterpolate::new_from_name("bicubic"))
                       ->set("oarea", std::vector<int>{0, 0, Page.width(), Page.height()})
                       ->set("idx", -Page.width() / 2.0)
                       ->set("idy", -Page.height() / 2.0)
                       ->set("odx", Page.width() / 2.0)
                       ->set("ody", Page.height() / 2.0)
                       ->set("background", std::vector<double>(Page.bands(), Background)));
}

} // namespace fixtures
