// SPDX-License-Identifier: MIT
// Packager strings that hold quotes and backslashes, generated into the
// About box's settings: the build does not break, and they read back whole.
#include <gtest/gtest.h>

// The settings header generated with odd values, not the build's own.
#include "app/about_settings.h"

namespace dovetta {
namespace {

TEST(PackagerStrings, QuotesAndBackslashesSurviveGeneration) {
  EXPECT_STREQ(about::kNotice, "He said \"ok\" \\ then?");
  EXPECT_STREQ(about::kContactMail, "He said \"ok\" \\ then?");
}

}  // namespace
}  // namespace dovetta
