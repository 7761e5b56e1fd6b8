// SPDX-License-Identifier: MIT
#include "ValueText.h"

#include <gtest/gtest.h>

// Checks the text that two number formatters give for doubles, one with two fixed decimals and one
// in general format.
TEST(ValueText, TwoDecimalNumbers)
{
  struct TCase {
    double Value;
    const char* Text;
  };
  // Ties follow the stored double: 0.005 lies just above the tie and rounds up, 2.675 just below
  // and rounds down. A value that rounds to zero loses its minus sign.
  const TCase Cases[] = {{15, "15.00"},    {0.5, "0.50"},       {-0.5, "-0.50"}, {0.005, "0.01"},
                         {-0.001, "0.00"}, {1e6, "1000000.00"}, {2.675, "2.67"}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(FloatToTwoDecimals(C.Value), C.Text);
  }
}

TEST(ValueText, DecimalNumbersAreWrittenInGeneralFormat)
{
  struct TCase {
    double Value;
    const char* Text;
  };
  // 0.1 + 0.2 is 0.30000000000000004 as a double; fifteen significant digits hide the tail.
  const TCase Cases[] = {{10.0, "10"},     {0.01, "0.01"},     {12.5, "12.5"},
                         {-3.25, "-3.25"}, {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(FloatToStr(C.Value), C.Text);
  }
}
