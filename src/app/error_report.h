// SPDX-License-Identifier: MIT
#pragma once
// The program's one way of reporting an error: a critical message box with
// the error's text, titled with the application's default title, and the
// same line on standard error. The program goes on afterwards.

#include <exception>

class QWidget;

namespace dovetta {

void HandleException(const std::exception& error, QWidget* parent = nullptr);

}  // namespace dovetta
