// SPDX-License-Identifier: GPL-3.0-or-later
// The preview of a pass worked out a piece of the text at a time, on two threads for a large
// text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "CompiledTable.h"
#include "InternalOnly.h"
#include "PassPreview.h"
#include "PiecewiseRun.h"

namespace mutatesto {

// The text is previewed about this much at a time: a piece stays in the processor's cache
// while every row goes over it, as in the pass run in pieces.
inline constexpr std::size_t kPreviewPiece = std::size_t{128} << 10;

// Where the preview of `rows` may cut `text`, about every `piece` bytes, in order, each
// strictly inside the text. A cut stands right behind a wall: an ASCII byte, no lead byte,
// that no row's find text holds as searched (nor its upper-case image, ignoring case). No
// occurrence of any row ever takes a wall, whatever the rows before put around it, and a
// character begins right behind it; so each row finds in the text the rows before leave
// exactly what it finds in each piece, the pieces' edits never touch across a cut, and their
// ranges and counts put together are those of the whole. Near a multiple of `piece` with no
// wall there is no cut; ignoring case in a set with lead bytes, whose image pairs bytes from
// the start of the text, there is none at all.
[[nodiscard]] std::vector<std::size_t> PreviewCuts(std::string_view text,
                                                   const CompiledTable& table, std::size_t piece);

// PreviewSubstitutionPass with the text cut at PreviewCuts(text, table, piece) and each piece
// previewed on its own, from `two_threads_from` bytes of text on two threads (then `stop` is
// also asked on the second). The same result as over the whole text in one go, but for the
// limit of ranges: they are given up when a piece's edits or all the pieces' ranges number
// more than `most_ranges`.
[[nodiscard]] PassPreview PreviewInPieces(std::string_view text, const CompiledTable& table,
                                          std::size_t most_ranges, const PreviewStop& stop,
                                          std::size_t piece = kPreviewPiece,
                                          std::uint64_t two_threads_from = kTwoThreadsFrom);

}  // namespace mutatesto
