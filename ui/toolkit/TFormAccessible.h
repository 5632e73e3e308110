// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a screen reader sees it.
#pragma once

namespace mutatesto {

// Lets Qt give every TForm an accessible interface whose children are its shown controls
// only: a hidden one (the bar of long work between two long pieces) is out of the tree,
// and comes in when shown. Calling it again does nothing.
void InstallFormAccessibility();

}  // namespace mutatesto
