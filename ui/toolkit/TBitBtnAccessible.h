// SPDX-License-Identifier: GPL-3.0-or-later
// The buttons as a screen reader sees them.
#pragma once

namespace mutatesto {

// Lets Qt give every TBitBtn a push button's interface whose Press action carries the access
// key ("Alt+A" for "&Apri..."). The buttons keep no Qt shortcut: the key binding only tells,
// the window still presses the button for the key (see TForm). Calling it again does nothing.
void InstallBitBtnAccessibility();

}  // namespace mutatesto
