// SPDX-License-Identifier: GPL-3.0-or-later
// Loading the memo's text from a text file and saving it back.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "CharacterSet.h"
#include "DocumentText.h"

namespace mutatesto {

// Runs the piece of a load or a save that touches neither the memo nor any other control
// (reading, normalising, writing, flushing) and returns when it is done, throwing what it
// threw. RunHere runs it right away; the window passes one that runs it on a thread of its
// own while the window repaints.
using PieceRunner = std::function<void(const std::function<void()>& piece)>;
void RunHere(const std::function<void()>& piece);

// The longest file that LoadDocument reads: its length must fit a signed 32-bit count.
inline constexpr std::int64_t kMaxDocumentFileLength = std::numeric_limits<std::int32_t>::max();

// Replaces the memo's text with the content of the file at path, read whole in one piece:
// the text ends before the file's first zero byte and every lone CR or LF becomes CR LF
// (NormalizeLineBreaks with `charset`, whose lead bytes keep the byte after them from being
// taken for a break). When the result equals the memo's
// text the memo is left alone; otherwise SetText gets it between BeginUpdate and EndUpdate.
// Once BeginUpdate has run, EndUpdate runs on every way out. Never changes the file.
// Throws, with the memo's text unchanged unless SetText itself failed:
//   EFOpenError(path)   missing, not a regular file, unreadable, locked by another copy of
//                       the program for writing, or a read that fails or ends early;
//   EInvalidOperation   (kTextExceedsMemoCapacity) a file longer than
//                       kMaxDocumentFileLength, or whatever SetText throws;
//   EOutOfMemory        no memory for the content or its normalised copy.
void LoadDocument(DocumentText& memo, const std::string& path, const CharacterSet& charset,
                  const PieceRunner& run = RunHere);

// Writes the memo's whole text to the file at path, byte for byte; an empty text leaves a
// file of zero bytes. The file keeps its former content until the new one is complete and
// flushed to the disk, and keeps its permissions, owner, links and other names (see
// FileReplacement). Never touches the memo.
// Throws, with the file as it was:
//   EFCreateError(path) the file cannot be created or opened for writing, or another copy
//                       of the program has it open;
//   EWriteError         a write, the flush or the rename fails (a full disk);
//   EOutOfMemory        no memory at some step.
void SaveDocument(const DocumentText& memo, const std::string& path,
                  const PieceRunner& run = RunHere);

}  // namespace mutatesto
