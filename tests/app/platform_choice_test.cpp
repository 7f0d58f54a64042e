// The platform asked for at start, from the environment.
#include <gtest/gtest.h>

#include "app/platform_choice.h"

namespace dovetta {
namespace {

TEST(PlatformChoice, X11UnderWaylandOnlyWhereXWaylandIsThereAndNothingWasChosen) {
  struct Case { Environment env; std::optional<std::string> platform; bool display; };
  const std::optional<std::string> none;
  const Case cases[] = {
      {{none, "wayland-0", ":0"}, "xcb", true},
      {{"wayland", "wayland-0", ":0"}, none, true},  // the user's choice stands
      {{"", "wayland-0", ":0"}, "xcb", true},
      {{none, "wayland-0", none}, none, true},       // no XWayland
      {{none, none, ":0"}, none, true},              // plain X11
      {{none, "", ""}, none, false},
      {{none, none, none}, none, false},
      {{"offscreen", none, none}, none, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(preferredPlatform(c.env), c.platform);
    EXPECT_EQ(haveDisplay(c.env), c.display);
  }
}

}  // namespace
}  // namespace dovetta
