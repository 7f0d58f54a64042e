// SPDX-License-Identifier: MIT
#pragma once
// The chart's paper where --paper does not say, as Debian's libpaper finds
// it: PAPERSIZE, then the file PAPERCONF names (else /etc/papersize), then
// the locale's paper (LC_ALL, else LC_PAPER); none of them, and the caller
// guesses from the locale's measurement system. A name other than a4 or
// letter is passed over, as the chart has only those.

#include <functional>
#include <optional>
#include <string>

#include "chart/chart.h"

namespace dovetta::cli {

// "a4", "A4", "letter", "Letter" and nothing else.
std::optional<chart::Paper> paperNamed(std::string name);

// `environment` gives a variable's value, or nothing where it is unset.
std::optional<chart::Paper> systemPaper(const std::function<std::optional<std::string>(const char*)>& environment);
std::optional<chart::Paper> systemPaper();

}  // namespace dovetta::cli
