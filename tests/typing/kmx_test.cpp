// SPDX-License-Identifier: MIT
// Keyboards written for Keyman, loaded and typed on by Keyman's own engine
// (Keyman Core), as every Keyman for Linux, Windows and macOS runs them.
#include <gtest/gtest.h>

#include "typing/kmx.h"
#include "typist.h"

namespace dovetta::typing {
namespace {

Keyboard keyboardOf(std::vector<Group> groups, std::vector<std::u16string> stores = {}) {
  return {u"Test keys", u"1.0", u"", u"grc", u"", std::move(stores), std::move(groups)};
}

// The file is one Keyman's engine loads; its rules are tried longest
// context first, whatever their order in the list; a key with no rule
// types its own character; Caps Lock gives what Shift gives on letters.
TEST(Kmx, KeymanLoadsTheFileAndTypesByItsRules) {
  const Group keys{u"keys", true, {
      {u"", u'a', u"\u03B1"},
      {u"", u'A', u"\u0391"},
      {u"", u'/', u"\u1FFD"},
      {u"\u03B1", u'/', u"\u03AC"},   // after its letter: joins it
      {u"\u03AC", u'\b', u"\u03B1"},  // and Backspace takes it back
      {atStart(), u'7', u"[start]"},   // only where nothing stands before
  }, {}};
  const auto kmx = kmxFile(keyboardOf({keys}));
  Typist t(kmx);
  ASSERT_EQ(t.loaded(), KM_KBP_STATUS_OK);
  t.type("7a/A/b7");
  EXPECT_EQ(t.text(), "[start]\u03AC\u0391\u1FFDb7");
  t.type("\b\b\ba/\b");
  EXPECT_EQ(t.text(), "[start]\u03AC\u0391\u03B1");
  Typist caps(kmx);
  caps.type("a", true);
  EXPECT_EQ(caps.text(), "\u0391");
}

// A key's own rules, then a group of context rules over what they typed:
// a character of one store becomes the one at its place in another.
TEST(Kmx, GroupsOfContextRulesAndStoresOfCharacters) {
  const Group keys{u"keys", true, {{u"", u'0', u"\u1FBF"}, {u"", u'a', u"\u03B1" + useGroup(1)}, {u"", u'e', u"\u03B5" + useGroup(1)}}, {}};
  const Group after{u"after", false, {{u"\u1FBF" + anyOf(0), 0, indexOf(1, 2)}}, {}};
  Typist t(kmxFile(keyboardOf({keys, after}, {u"\u03B1\u03B5", u"\u1F00\u1F10"})));
  ASSERT_EQ(t.loaded(), KM_KBP_STATUS_OK);
  t.type("0a 0e a0x");
  EXPECT_EQ(t.text(), "\u1F00 \u1F10 \u03B1\u1FBFx");
}

// Where no rule of a group takes a key, its no-match goes on in another
// group that uses keys, with the same key; a key no group takes types its
// own character.
TEST(Kmx, NoMatchHandsTheKeyOn) {
  const Group first{u"first", true, {{u"\u03B1", u'/', u"\u03AC"}}, useGroup(1)};
  const Group plain{u"plain", true, {{u"", u'a', u"\u03B1"}}, {}};
  Typist t(kmxFile(keyboardOf({first, plain})));
  t.type("a/ab");
  EXPECT_EQ(t.text(), "\u03AC\u03B1b");
}

// A file that is not whole is refused by the engine, not misread.
TEST(Kmx, AChangedFileIsRefused) {
  std::vector<std::uint8_t> kmx = kmxFile(keyboardOf({{u"keys", true, {{u"", u'a', u"\u03B1"}}, {}}}));
  kmx.back() ^= 1;
  Typist changed(kmx);
  EXPECT_NE(changed.loaded(), KM_KBP_STATUS_OK) << "its checksum no longer holds";
}

}  // namespace
}  // namespace dovetta::typing
