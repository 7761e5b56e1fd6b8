// SPDX-License-Identifier: MIT
// Leptonica's fine skew search and rotation, the peer the benchmark measures against:
// pixFindSkewSweepAndSearch over +-12 degrees down to 0.001 degrees, then pixRotate, written
// in the format the output's extension names. Prints "Skew angle: A" in unslant's sign
// (positive = content turned counter-clockwise), and "Refused" where Leptonica leaves the page
// as it is. Without OUTPUT it only detects.
//
//   lept-deskew INPUT [OUTPUT]

#include <cmath>
#include <cstdio>

#include <leptonica/allheaders.h>

namespace {

// Leptonica's own defaults for a sweep and search (reductions 4 and 2, 1 degree sweep
// steps) and the confidence below which its deskew leaves a page as it is.
constexpr l_int32 SweepReduction = 4;
constexpr l_int32 SearchReduction = 2;
constexpr l_float32 SweepRange = 12.0f;
constexpr l_float32 SweepDelta = 1.0f;
constexpr l_float32 MinSearchDelta = 0.001f;
constexpr l_float32 MinConfidence = 3.0f;

} // namespace

int main(int argc, char** argv)
{
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: lept-deskew INPUT [OUTPUT]\n");
    return 2;
  }
  setMsgSeverity(L_SEVERITY_ERROR);
  PIX* Page = pixRead(argv[1]);
  if (!Page)
    return 1;
  PIX* Binary = pixConvertTo1(Page, 130);
  l_float32 Angle = 0.0f;
  l_float32 Confidence = 0.0f;
  if (pixFindSkewSweepAndSearch(Binary, &Angle, &Confidence, SweepReduction, SearchReduction,
                                SweepRange, SweepDelta, MinSearchDelta)
        != 0
      || Confidence < MinConfidence) {
    Angle = 0.0f;
    std::printf("Refused\n");
  }
  // Leptonica's angle is the clockwise turn that straightens the page.
  std::printf("Skew angle: %.3f\n", Angle);
  pixDestroy(&Binary);
  if (argc == 2) {
    pixDestroy(&Page);
    return 0;
  }
  PIX* Straight = pixRotate(Page, Angle * static_cast<l_float32>(M_PI) / 180.0f, L_ROTATE_AREA_MAP,
                            L_BRING_IN_WHITE, 0, 0);
  const int Result = pixWriteImpliedFormat(argv[2], Straight, 0, 0);
  pixDestroy(&Straight);
  pixDestroy(&Page);
  return Result == 0 ? 0 : 1;
}
