// The renderer driver table and the by-name lookup of functions, built in
// or from shared libraries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "i_driver.h"

namespace {

std::string Captured(void *(*call)()) {
  ::testing::internal::CaptureStderr();
  call();
  return ::testing::internal::GetCapturedStderr();
}

TEST(DriverBinding, BuiltInNamesAreExactAndNeverTouchTheLibrary) {
  // A built-in name answers whatever the handle; no message.
  static int notALibrary;
  ::testing::internal::CaptureStderr();
  void *builtin = hwSym("SetPalette", &notALibrary);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(builtin, reinterpret_cast<void *>(hwBuiltins[0].func));

  // Case matters: the lower-case name is not built in, and without a
  // library it is reported.
  const std::string err = Captured([]() -> void * {
    EXPECT_EQ(hwSym("setpalette", nullptr), nullptr);
    return nullptr;
  });
  EXPECT_EQ(err.rfind("hwSym for setpalette: ", 0), 0u) << err;
}

TEST(DriverBinding, LibrariesOpenAndGiveTheirSymbols) {
  const std::string err = Captured([]() -> void * {
    EXPECT_EQ(hwOpen("/nonexistent/libnothing.so"), nullptr);
    return nullptr;
  });
  EXPECT_EQ(err.rfind("hwOpen of /nonexistent/libnothing.so: ", 0), 0u) << err;

  void *libm = hwOpen("libm.so.6");
  ASSERT_NE(libm, nullptr);
  auto cosine = reinterpret_cast<double (*)(double)>(hwSym("cos", libm));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(hwSym("no_such_function_here", libm), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind("hwSym for no_such_function_here: ", 0), 0u);
  hwClose(libm);
}

void Placeholder() {}

TEST(DriverBinding, TableWithoutOpenGLRendererHasNoEntryPoints) {
  hwdriver.FinishUpdate = Placeholder;
  ::testing::internal::CaptureStderr();
  I_BindRendererDriver();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(hwdriver.FinishUpdate, nullptr);
  EXPECT_EQ(hwdriver.Init, nullptr);
  EXPECT_EQ(hwdriver.GetRenderVersion, nullptr);
}

}  // namespace
