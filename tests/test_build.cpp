// The engine's basic type widths, which the file and network formats rely on.
#include <gtest/gtest.h>

#include "qtypes.h"

TEST(BuildTypes, WidthsMatchTheFormats) {
  EXPECT_EQ(sizeof(INT32), 4u);
  EXPECT_EQ(sizeof(UINT16), 2u);
  EXPECT_EQ(sizeof(tic_t), 4u);
  EXPECT_EQ(TICRATE, 35);
}
