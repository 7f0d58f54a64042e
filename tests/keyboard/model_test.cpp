// SPDX-License-Identifier: MIT
// A reference model of the modifier keys, written from the transition table
// alone, against the program under a long seeded random run of pointer
// events. The model reuses the layer operations (tested on their own) to
// draw the picture it expects, but none of the handlers or the routing.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "core_support.h"
#include "keyboard/keyboard.h"
#include "picture/descriptions.h"
#include "picture/layers.h"

namespace dovetta {
namespace {

enum class Zone { shift, caps, none };

// What the table says the picture shows: the two latches, the zone, and the
// four things the drawing calls set.
struct ModelState {
  bool shiftOn = false, capsOn = false;
  Zone zone = Zone::none;
  bool upper = false, shifted = false, shiftDown = false, capsDown = false;
};

class Model {
 public:
  Model() {
    // The sixteen pictures the four drawn flags can give.
    for (int i = 0; i < 16; ++i) {
      Picture& p = pictures_[static_cast<std::size_t>(i)];
      AssignGlyphTags(p);
      AssignFixedHints(p);
      SetLetterCase(p, i & 1);
      SetSymbolLayer(p, i & 2);
      Modifiers::ShowShiftKey(p, i & 4);
      Modifiers::ShowCapsKey(p, i & 8);
    }
    // Before the first event the keys show the table's own look, which
    // differs from the up look only in its window-text font colour.
    initialLook_ = true;
  }

  void event(const PointerEvent& e) {
    const int target = receiver(e);
    if (target == kNowhere) return;
    const Group group = target >= 0 ? kElementTable[static_cast<std::size_t>(target)].group : Group::window;
    ModelState& s = state_;
    using T = PointerEvent::Type;
    if (e.type == T::release) {
      if (group == Group::shift) {  // row 6
        s.shiftOn = !s.shiftOn;
        showShift(s.shiftOn);
        s.upper = s.shiftOn != s.capsOn;
        s.shifted = s.shiftOn;
        s.zone = Zone::shift;
      } else if (group == Group::caps) {  // row 12
        s.capsOn = !s.capsOn;
        showCaps(s.capsOn);
        s.upper = s.capsOn != s.shiftOn;
        s.shifted = s.shiftOn;
        s.zone = Zone::caps;
      }
      return;
    }
    if (e.type != T::move) return;
    if (group == Group::shift) {
      if (s.zone == Zone::shift) return;                       // row 5
      if (s.zone == Zone::caps) showCaps(s.capsOn);            // rows 3, 4
      if (s.shiftOn) return;                                   // rows 2, 4
      showShift(true);                                         // rows 1, 3
      s.upper = !s.capsOn;
      s.shifted = true;
      s.zone = Zone::shift;
    } else if (group == Group::caps) {
      if (s.zone == Zone::caps) return;                        // row 11
      if (s.zone == Zone::shift) {                             // rows 9, 10
        showShift(s.shiftOn);
        s.shifted = s.shiftOn;
      }
      s.zone = Zone::caps;                                     // rows 8, 10
      if (s.capsOn) return;
      showCaps(true);                                          // rows 7, 9
      s.upper = !s.shiftOn;
    } else {
      if (s.zone == Zone::none) return;                        // row 15
      if (s.zone == Zone::shift) {                             // row 13
        showShift(s.shiftOn);
        s.shifted = s.shiftOn;
      } else {                                                 // row 14
        showCaps(s.capsOn);
      }
      s.upper = s.shiftOn != s.capsOn;
      s.zone = Zone::none;
    }
  }

  // The expected properties of element i.
  const Element& expected(std::size_t i) const { return picture()[i]; }
  Colour expectedFontColour(std::size_t i) const {
    if (initialLook_ && (i == kLabelCaps ? !capsTouched_ : isShiftLabel(i) && !shiftTouched_))
      return clWindowText;
    return picture()[i].fontColour;
  }
  const ModelState& state() const { return state_; }

  std::string statusText(std::optional<Point> pointer) const {
    if (!pointer) return {};
    const int under = hitTest(*pointer);
    if (under < 0) return {};
    const std::string_view hint = picture()[static_cast<std::size_t>(under)].hint;
    const auto bar = hint.find('|');
    return std::string(bar == std::string_view::npos ? hint : hint.substr(bar + 1));
  }

 private:
  static constexpr std::size_t kLabelCaps = at("LabelCaps");
  static bool isShiftLabel(std::size_t i) { return i == at("LabelLeftShift") || i == at("LabelRightShift"); }

  const Picture& picture() const {
    const ModelState& s = state_;
    return pictures_[static_cast<std::size_t>(s.upper | s.shifted << 1 | s.shiftDown << 2 | s.capsDown << 3)];
  }
  void showShift(bool down) { state_.shiftDown = down; shiftTouched_ = true; }
  void showCaps(bool down) { state_.capsDown = down; capsTouched_ = true; }

  // Topmost visible element, back to front, as the model's picture shows it.
  int hitTest(Point p) const {
    if (p.x < 0 || p.y < 0 || p.x >= 303 || p.y >= 165) return kNowhere;
    if (p.y >= 146) return static_cast<int>(kStatusBar1);
    for (int i = 126; i >= 0; --i) {
      const Element& e = picture()[static_cast<std::size_t>(i)];
      const Rect& b = e.bounds();
      if (e.visible && p.x >= b.left && p.x < b.left + b.width && p.y >= b.top && p.y < b.top + b.height)
        return i;
    }
    return kWindow;
  }

  // The left button captures from its press to its release.
  int receiver(const PointerEvent& e) {
    if (e.leftButtonUp && e.type != PointerEvent::Type::release) captured_.reset();
    const int target = captured_ ? *captured_ : hitTest(e.pos);
    if (e.button == MouseButton::left && e.type != PointerEvent::Type::move) {
      if (e.type == PointerEvent::Type::press && target != kNowhere) captured_ = target;
      if (e.type == PointerEvent::Type::release) captured_.reset();
    }
    return target;
  }

  std::array<Picture, 16> pictures_;
  ModelState state_;
  std::optional<int> captured_;
  bool initialLook_ = false, shiftTouched_ = false, capsTouched_ = false;
};

// Points where things happen more often than uniform sampling would find
// them: the modifier keys, gaps, the status bar, and outside the window.
Point randomPoint(std::mt19937& rng) {
  using namespace test;
  static constexpr Point kHot[] = {kOnLeftShift, kOnRightShift, kOnCaps, kOnQ, kInAGap, kOnStatusBar,
                                   kOn1, centreOf("LabelIotaSubscript"), kOnHyph, {-3, 40}, {310, 170},
                                   {26, 15}};
  std::uniform_int_distribution<int> pick(0, 3);
  if (pick(rng) == 0) return kHot[std::uniform_int_distribution<std::size_t>(0, std::size(kHot) - 1)(rng)];
  return {std::uniform_int_distribution<int>(-8, 310)(rng), std::uniform_int_distribution<int>(-8, 172)(rng)};
}

PointerEvent randomEvent(std::mt19937& rng) {
  PointerEvent e;
  e.pos = randomPoint(rng);
  const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
  e.type = kind < 6 ? PointerEvent::Type::move : kind < 8 ? PointerEvent::Type::press : PointerEvent::Type::release;
  const int button = std::uniform_int_distribution<int>(0, 3)(rng);
  e.button = button <= 1 ? MouseButton::left : button == 2 ? MouseButton::right : MouseButton::middle;
  // Now and then the left button's release went elsewhere.
  e.leftButtonUp = std::uniform_int_distribution<int>(0, 19)(rng) == 0;
  return e;
}

std::string describe(const PointerEvent& e) {
  static const char* types[] = {"move", "press", "release"};
  static const char* buttons[] = {"left", "right", "middle"};
  const std::string what = e.type == PointerEvent::Type::move
                               ? "move"
                               : std::string(types[static_cast<int>(e.type)]) + " " + buttons[static_cast<int>(e.button)];
  return what + " at (" + std::to_string(e.pos.x) + ", " + std::to_string(e.pos.y) + ")" +
         (e.leftButtonUp ? ", left button up" : "");
}

// The first difference between program and model, or nothing.
std::optional<std::string> compare(const Keyboard& k, const Model& m, std::optional<Point> pointer) {
  const ModelState& s = m.state();
  if (k.modifiers.FShiftOn != s.shiftOn) return "FShiftOn";
  if (k.modifiers.FCapsOn != s.capsOn) return "FCapsOn";
  for (std::size_t i = 0; i < kPictureElementCount; ++i) {
    const Element& a = k.picture[i];
    const Element& b = m.expected(i);
    if (a.caption != b.caption) return std::string(a.name()) + " caption '" + a.caption + "', model '" + b.caption + "'";
    if (a.colour != b.colour) return std::string(a.name()) + " colour";
    if (a.fontColour != m.expectedFontColour(i)) return std::string(a.name()) + " font colour";
    if (a.visible != b.visible) return std::string(a.name()) + " visibility";
    if (a.hint != b.hint) return std::string(a.name()) + " description '" + std::string(a.hint) + "'";
  }
  const std::string status(k.statusText(pointer));
  if (status != m.statusText(pointer)) return "status text '" + status + "', model '" + m.statusText(pointer) + "'";
  return std::nullopt;
}

void run(std::uint32_t seed, int events) {
  Keyboard k;
  k.initialise();
  Model m;
  std::mt19937 rng(seed);
  for (int i = 0; i < events; ++i) {
    const PointerEvent e = randomEvent(rng);
    k.handle(e);
    m.event(e);
    const bool inside = e.pos.x >= 0 && e.pos.y >= 0 && e.pos.x < 303 && e.pos.y < 165;
    const std::optional<Point> pointer = inside ? std::optional<Point>(e.pos) : std::nullopt;
    if (const auto diff = compare(k, m, pointer)) {
      FAIL() << "seed " << seed << ", event " << i << " (" << describe(e) << "): " << *diff;
    }
  }
}

TEST(ModelBasedRandomRun, HundredThousandEventsAgreeWithTheModel) {
  std::uint32_t seed = 20261218;
  if (const char* s = std::getenv("DOVETTA_SEED")) seed = static_cast<std::uint32_t>(std::stoul(s));
  run(seed, 100000);
}

}  // namespace
}  // namespace dovetta
