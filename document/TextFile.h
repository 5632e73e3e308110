// SPDX-License-Identifier: GPL-3.0-or-later
// The window's document file: its text read from a file and written back, with the window's
// fixed failure texts.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "CharacterSet.h"
#include "SourceFile.h"

namespace mutatesto {

class FileError;

// The longest file that ReadDocument reads: its length must fit a signed 32-bit count.
inline constexpr std::int64_t kMaxDocumentFileLength = std::numeric_limits<std::int32_t>::max();

// The text of the file at path, read under a shared lock: it ends before the file's
// first zero byte and every lone CR or LF becomes CR LF (NormalizeLineBreaks with
// `charset`, whose lead bytes keep the byte after them from being taken for a break).
// Never changes the file; the file is closed and its lock gone when this returns. Keeps
// nothing between calls, so it may run on any thread. Throws:
//   EFOpenError(path)   missing, not a regular file, unreadable, locked by another copy of
//                       the program for writing, or a read that fails;
//   EInvalidOperation   (kTextExceedsMemoCapacity) a file longer than kMaxDocumentFileLength;
//   EOutOfMemory        no memory for the content or its normalised copy.
[[nodiscard]] std::string ReadDocument(const std::string& path, const CharacterSet& charset);

// The window's document file open for reading under a shared lock, its text read a piece
// at a time; the lock goes with the object. Keeps nothing between objects, so it may be used
// on any thread, one at a time.
class DocumentFile final {
 public:
  // Opens the file at path. Never changes the file. Throws:
  //   EFOpenError(path)   missing, not a regular file, unreadable, or locked by another
  //                       copy of the program for writing;
  //   EInvalidOperation   (kTextExceedsMemoCapacity) a file longer than
  //                       kMaxDocumentFileLength.
  [[nodiscard]] static DocumentFile Open(const std::string& path);

  // The file's size when it was opened.
  [[nodiscard]] std::uint64_t Size() const { return file_.Size(); }

  // Reads the file to its end and hands its text to `take` a piece at a time, in order: the
  // text ReadDocument returns. Throws EFOpenError(path) when a read fails or the file ends
  // before its length, EOutOfMemory when there is no memory for a piece, and what `take`
  // threw; the pieces handed over until then are a beginning of the text.
  void ReadText(const CharacterSet& charset, const std::function<void(std::string_view)>& take);

 private:
  explicit DocumentFile(SourceFile file) : file_(std::move(file)) {}

  SourceFile file_;
};

// Writes `text` to the file at path, byte for byte, through FileReplacement: an empty text
// leaves a file of zero bytes, the file keeps its former content until the new one is
// complete and flushed, and keeps its whole identity and its other names. Keeps nothing
// between calls, so it may run on any thread while `text` stays as it is. Throws, with the
// file as it was:
//   EFCreateError(path) the file cannot be created or opened for writing, another copy of
//                       the program has it open, or a recovery copy from an interrupted
//                       save is left beside it;
//   EWriteError         a write, the flush or the rename fails (a full disk);
//   EOutOfMemory        no memory at some step.
void SaveDocument(std::string_view text, const std::string& path);

// The window's failure for a save to `path` that failed with `error`: EFCreateError(path)
// or EWriteError, by the step, as SaveDocument tells them apart. Every save of the window
// turns its FileError into one of these.
[[noreturn]] void ThrowSaveFailure(const FileError& error, const std::string& path);

}  // namespace mutatesto
