// SPDX-License-Identifier: GPL-3.0-or-later
// The window's document file: its text read from a file and written back, with the window's
// fixed failure texts.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "CharacterSet.h"

namespace mutatesto {

class FileError;

// The longest file that ReadDocument reads: its length must fit a signed 32-bit count.
inline constexpr std::int64_t kMaxDocumentFileLength = std::numeric_limits<std::int32_t>::max();

// The text of the file at path, read whole under a shared lock: it ends before the file's
// first zero byte and every lone CR or LF becomes CR LF (NormalizeLineBreaks with
// `charset`, whose lead bytes keep the byte after them from being taken for a break).
// Never changes the file; the file is closed and its lock gone when this returns. Keeps
// nothing between calls, so it may run on any thread. Throws:
//   EFOpenError(path)   missing, not a regular file, unreadable, locked by another copy of
//                       the program for writing, or a read that fails;
//   EInvalidOperation   (kTextExceedsMemoCapacity) a file longer than kMaxDocumentFileLength;
//   EOutOfMemory        no memory for the content or its normalised copy.
[[nodiscard]] std::string ReadDocument(const std::string& path, const CharacterSet& charset);

// Writes `text` to the file at path, byte for byte, through SafeRewrite: an empty text
// leaves a file of zero bytes, the file keeps its former content until the new one is
// complete and flushed, and keeps its whole identity and its other names. Keeps nothing
// between calls, so it may run on any thread while `text` stays as it is. Throws, with the
// file as it was:
//   EFCreateError(path) the file cannot be created or opened for writing, another copy of
//                       the program has it open, or a recovery copy from an interrupted
//                       save is left beside it;
//   EWriteError         a write, the flush or the rename fails (a full disk); also
//                       when the last flush fails after the file got its new bytes,
//                       which then stay (FileStep::FinalFlush);
//   EOutOfMemory        no memory at some step.
void SaveDocument(std::string_view text, const std::string& path);

// The window's failure for a save to `path` that failed with `error`: EFCreateError(path)
// or EWriteError, by the step, as SaveDocument tells them apart. Every save of the window
// turns its FileError into one of these.
[[noreturn]] void ThrowSaveFailure(const FileError& error, const std::string& path);

}  // namespace mutatesto
