// SPDX-License-Identifier: MIT
#pragma once
// Typing on a keyboard through Keyman Core, as every Keyman engine runs it.
#include <cstdio>
#include <cstdlib>

#include <unistd.h>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <keyman/keyboardprocessor.h>
#include <keyman/keyboardprocessor_vkeys.h>

namespace dovetta::typing {

// Types on a keyboard through Keyman Core, key by key as a US keyboard
// sends them, and reads back the text it made.
class Typist {
 public:
  explicit Typist(const std::vector<std::uint8_t>& kmx) {
    // A file of its own: tests run side by side, in processes whose heaps
    // may lie at the same addresses. Keyman Core reads it as a compiled
    // keyboard by its extension.
    std::string name = ::testing::TempDir() + "typist-XXXXXX.kmx";
    const int fd = ::mkstemps(name.data(), 4);
    path_ = name;
    if (fd >= 0) {
      std::size_t at = 0;
      while (at < kmx.size()) {
        const ssize_t n = ::write(fd, kmx.data() + at, kmx.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      ::close(fd);
    }
    loaded_ = km_kbp_keyboard_load(path_.c_str(), &keyboard_);
    if (keyboard_) {
      km_kbp_option_item environment[] = {KM_KBP_OPTIONS_END};
      km_kbp_state_create(keyboard_, environment, &state_);
    }
  }
  ~Typist() {
    if (state_) km_kbp_state_dispose(state_);
    if (keyboard_) km_kbp_keyboard_dispose(keyboard_);
    std::remove(path_.c_str());
  }
  km_kbp_status loaded() const { return loaded_; }
  void clear() { km_kbp_context_clear(km_kbp_state_context(state_)); }

  // Printable ASCII as the keys and Shift that give it; \b is Backspace.
  void type(const std::string& keys, bool capsLock = false) {
    for (const char c : keys) {
      const auto [key, shift] = keyOf(c);
      const std::uint16_t modifiers = (shift ? KM_KBP_MODIFIER_SHIFT : 0) | (capsLock ? KM_KBP_MODIFIER_CAPS : 0);
      km_kbp_process_event(state_, key, modifiers, 1);
      km_kbp_process_event(state_, key, modifiers, 0);
    }
  }

  std::string text() const {
    km_kbp_context_item* items = nullptr;
    if (km_kbp_context_get(km_kbp_state_context(state_), &items) != KM_KBP_STATUS_OK) return "<no context>";
    std::string out(1 << 16, '\0');
    std::size_t size = out.size();
    km_kbp_context_items_to_utf8(items, out.data(), &size);
    km_kbp_context_items_dispose(items);
    out.resize(out.find('\0'));
    return out;
  }

 private:
  static std::pair<km_kbp_virtual_key, bool> keyOf(char c) {
    if (c >= 'a' && c <= 'z') return {static_cast<km_kbp_virtual_key>(KM_KBP_VKEY_A + (c - 'a')), false};
    if (c >= 'A' && c <= 'Z') return {static_cast<km_kbp_virtual_key>(KM_KBP_VKEY_A + (c - 'A')), true};
    if (c >= '0' && c <= '9') return {static_cast<km_kbp_virtual_key>(KM_KBP_VKEY_0 + (c - '0')), false};
    static const std::map<char, std::pair<km_kbp_virtual_key, bool>> others = {
        {' ', {KM_KBP_VKEY_SPACE, false}}, {'\b', {KM_KBP_VKEY_BKSP, false}},
        {'!', {KM_KBP_VKEY_1, true}},      {'@', {KM_KBP_VKEY_2, true}},       {'#', {KM_KBP_VKEY_3, true}},
        {'$', {KM_KBP_VKEY_4, true}},      {'%', {KM_KBP_VKEY_5, true}},       {'^', {KM_KBP_VKEY_6, true}},
        {'&', {KM_KBP_VKEY_7, true}},      {'*', {KM_KBP_VKEY_8, true}},       {'(', {KM_KBP_VKEY_9, true}},
        {')', {KM_KBP_VKEY_0, true}},      {'-', {KM_KBP_VKEY_HYPHEN, false}}, {'_', {KM_KBP_VKEY_HYPHEN, true}},
        {'=', {KM_KBP_VKEY_EQUAL, false}}, {'+', {KM_KBP_VKEY_EQUAL, true}},   {'[', {KM_KBP_VKEY_LBRKT, false}},
        {'{', {KM_KBP_VKEY_LBRKT, true}},  {']', {KM_KBP_VKEY_RBRKT, false}},  {'}', {KM_KBP_VKEY_RBRKT, true}},
        {'\\', {KM_KBP_VKEY_BKSLASH, false}}, {'|', {KM_KBP_VKEY_BKSLASH, true}}, {';', {KM_KBP_VKEY_COLON, false}},
        {':', {KM_KBP_VKEY_COLON, true}},  {'\'', {KM_KBP_VKEY_QUOTE, false}}, {'"', {KM_KBP_VKEY_QUOTE, true}},
        {',', {KM_KBP_VKEY_COMMA, false}}, {'<', {KM_KBP_VKEY_COMMA, true}},   {'.', {KM_KBP_VKEY_PERIOD, false}},
        {'>', {KM_KBP_VKEY_PERIOD, true}}, {'/', {KM_KBP_VKEY_SLASH, false}},  {'?', {KM_KBP_VKEY_SLASH, true}},
        {'`', {KM_KBP_VKEY_BKQUOTE, false}}, {'~', {KM_KBP_VKEY_BKQUOTE, true}},
    };
    return others.at(c);
  }

  std::string path_;
  km_kbp_keyboard* keyboard_ = nullptr;
  km_kbp_state* state_ = nullptr;
  km_kbp_status loaded_ = KM_KBP_STATUS_OK;
};

}  // namespace dovetta::typing
