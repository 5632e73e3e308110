// SPDX-License-Identifier: GPL-3.0-or-later
// The status bar as a screen reader sees it.
#pragma once

namespace mutatesto {

// Lets Qt give every TStatusBar the role StatusBar and its text as name; a new text is
// announced through QLabel's own NameChanged. Calling it again does nothing.
void InstallStatusBarAccessibility();

}  // namespace mutatesto
