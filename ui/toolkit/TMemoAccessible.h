// SPDX-License-Identifier: GPL-3.0-or-later
// The memo as a screen reader sees it.
#pragma once

namespace mutatesto {

// Lets Qt give every TMemo an editable text's interface that answers each question at the cost
// of its answer plus a logarithm of the document (see MemoTextIndex), in place of the text
// component's own, which counts from the start of the text. Offsets are characters; a line
// longer than kLinePieceBytes reads as pieces of that size. The memo sends the events that go
// with it (see TMemo). Calling it again does nothing.
void InstallMemoAccessibility();

}  // namespace mutatesto
