// SPDX-License-Identifier: MIT
#pragma once
// A keyboard's source in Keyman's language (.kmn), so that a user can read
// and change it in Keyman Developer: the same stores, groups and rules as
// the compiled file.

#include <string>

#include "typing/kmx.h"

namespace dovetta::typing {

// UTF-8, with `id` as the name of the keyboard's file (id.kmx).
std::string kmnSource(const Keyboard& keyboard);

}  // namespace dovetta::typing
