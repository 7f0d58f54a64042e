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

TEST(ConfigEnvironment, FollowsTheXdgRules) {
  struct Case { std::optional<std::string> xdg, home, validXdg, validHome; };
  const Case cases[] = {
      {"/home/ann/.config", "/home/ann", "/home/ann/.config", "/home/ann"},
      {"rel", "/home/ann", std::nullopt, "/home/ann"},        // relative: ignored
      {"", "/home/ann", std::nullopt, "/home/ann"},
      {std::nullopt, std::nullopt, std::nullopt, "/root"},      // no HOME: the password database's
      {std::nullopt, "", std::nullopt, "/root"},
  };
  for (const Case& c : cases) {
    const ConfigEnvironment v = validConfigEnvironment({c.xdg, c.home}, "/root");
    EXPECT_EQ(v.xdgConfigHome, c.validXdg) << c.xdg.value_or("(unset)");
    EXPECT_EQ(v.home, c.validHome) << c.home.value_or("(unset)");
  }
}

TEST(Platform, X11IsUsedWhereAskedForOrByDefault) {
  EXPECT_TRUE(usesX11({std::nullopt, std::nullopt, ":0"}));
  EXPECT_TRUE(usesX11({"xcb", "wayland-0", ":0"}));
  EXPECT_FALSE(usesX11({"offscreen", std::nullopt, ":0"}));
  EXPECT_FALSE(usesX11({std::nullopt, "wayland-0", ":0"}));
  EXPECT_FALSE(usesX11({std::nullopt, std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace dovetta
