// SPDX-License-Identifier: GPL-3.0-or-later
// The longest piece of a line that the text area hands over at once.
#pragma once

#include <cstddef>

namespace mutatesto {

// A line longer than this many bytes is taken in pieces of at most this size, each ending after
// a space where one is near, never inside a character and never between CR and LF (see
// FirstPieceEnd). A screen reader reads such a line piece by piece, as browsers answer for very
// long lines, and a text-changed event carries at most one piece of the text. The text area will
// uses the same size for the pieces of a very long line that it shows as several display lines,
// so that a screen reader's line is the line on the screen.
inline constexpr std::size_t kLinePieceBytes = 4096;

}  // namespace mutatesto
