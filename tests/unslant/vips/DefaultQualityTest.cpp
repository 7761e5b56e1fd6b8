// SPDX-License-Identifier: MIT
// The quality the tool's own JPEG, WebP and TIFF writers take where -q gives none is libvips'
// savers' default, so that their files are those libvips would write: the fact checked from
// libvips' side, as its savers declare it.

#include "SaveSettings.h"

#include <gtest/gtest.h>

#include <vips/vips8>

namespace {

// The default of the integer property Property of libvips' operation Operation.
int DefaultOf(const char* Operation, const char* Property)
{
  VipsOperation* Saver = vips_operation_new(Operation);
  if (!Saver)
    return -1;
  const GParamSpec* Declared = g_object_class_find_property(G_OBJECT_GET_CLASS(Saver), Property);
  const int Default =
    Declared && G_IS_PARAM_SPEC_INT(Declared) ? G_PARAM_SPEC_INT(Declared)->default_value : -1;
  g_object_unref(Saver);
  return Default;
}

TEST(DefaultQuality, IsLibvipsSaversOwn)
{
  ASSERT_EQ(VIPS_INIT("default_quality_test"), 0);
  for (const char* Saver : {"jpegsave", "webpsave", "tiffsave"}) {
    SCOPED_TRACE(Saver);
    EXPECT_EQ(DefaultOf(Saver, "Q"), unslant::DefaultQuality);
  }
}

} // namespace
