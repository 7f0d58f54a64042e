// SPDX-License-Identifier: MIT
#pragma once
// The program's one way of reporting an error: a critical message box with
// the error's text, titled with the application's default title, and the
// same line on standard error. The program goes on afterwards.

#include <exception>
#include <string>

class QWidget;

namespace dovetta {

// `detail` (where the fault is: a file and its value) goes below the text
// in the box, and after it on standard error.
void HandleException(const std::exception& error, QWidget* parent = nullptr, const std::string& detail = {});

}  // namespace dovetta
