// SPDX-License-Identifier: GPL-3.0-or-later
// The program's modal boxes: the message box, the default error box, and the beep.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace mutatesto {

// Shows `text` in a modal box captioned with the application title, with no icon and one
// "OK" button that Enter, Space and Esc press; returns once the user has closed it.
// Every other window of the application takes no input meanwhile.
void ShowMessageBox(const QString& text);

// The text the error box shows for a failure message: a "." is appended when the message
// is not empty and its last byte codes above "." (46), so "Stream write error" gets one
// and a message ending in ".", ")" or a space does not.
[[nodiscard]] std::string ErrorBoxText(std::string message);

// Shows the default error box for a failure message: application title as caption, the
// text of ErrorBoxText, the stop icon and one "OK" button. Cancels any mouse capture first.
void ShowErrorBox(std::string_view message);

// The system's default sound; returns at once. `type` is kept for the callers' sake.
void MessageBeep(unsigned type);

}  // namespace mutatesto
