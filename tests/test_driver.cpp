// The renderer driver table and the by-name lookup of functions, built in
// or from shared libraries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "console_capture.h"
#include "i_driver.h"

namespace {

TEST(DriverBinding, BuiltInNamesAreExactAndNeverTouchTheLibrary) {
  // A built-in name answers whatever the handle; no message.
  static int notALibrary;
  void *builtin = nullptr;
  EXPECT_EQ(consolecapture::CaptureStderr([&] { builtin = hwSym("SetPalette", &notALibrary); }), "");
  EXPECT_EQ(builtin, reinterpret_cast<void *>(hwBuiltins[0].func));

  // Case matters: the lower-case name is not built in, and without a
  // library it is reported.
  const std::string err =
      consolecapture::CaptureStderr([] { EXPECT_EQ(hwSym("setpalette", nullptr), nullptr); });
  EXPECT_EQ(err.rfind("hwSym for setpalette: ", 0), 0u) << err;
}

TEST(DriverBinding, LibrariesOpenAndGiveTheirSymbols) {
  const std::string err =
      consolecapture::CaptureStderr([] { EXPECT_EQ(hwOpen("/nonexistent/libnothing.so"), nullptr); });
  EXPECT_EQ(err.rfind("hwOpen of /nonexistent/libnothing.so: ", 0), 0u) << err;

  void *libm = hwOpen("libm.so.6");
  ASSERT_NE(libm, nullptr);
  auto cosine = reinterpret_cast<double (*)(double)>(hwSym("cos", libm));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);

  const std::string missing =
      consolecapture::CaptureStderr([&] { EXPECT_EQ(hwSym("no_such_function_here", libm), nullptr); });
  EXPECT_EQ(missing.rfind("hwSym for no_such_function_here: ", 0), 0u);
  hwClose(libm);
}

void Placeholder(INT32) {}

TEST(DriverBinding, TableIsFilledFromTheBuiltInOpenGLDriver) {
  hwdriver.FinishUpdate = Placeholder;
  EXPECT_EQ(consolecapture::CaptureStderr([&] { I_BindRendererDriver(); }), "");
  EXPECT_EQ(hwdriver.FinishUpdate, nullptr) << "never looked up";
  EXPECT_EQ(reinterpret_cast<hwfunc_t>(hwdriver.SetPalette), hwBuiltins[0].func);
  EXPECT_EQ(reinterpret_cast<hwfunc_t>(hwdriver.Init), hwBuiltins[1].func);
  ASSERT_NE(hwdriver.GetRenderVersion, nullptr);
  EXPECT_EQ(hwdriver.GetRenderVersion(), 201);
  for (const hwbuiltin_t &b : hwBuiltins) EXPECT_NE(b.func, nullptr) << b.name;
}

}  // namespace
