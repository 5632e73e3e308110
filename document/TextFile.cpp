// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextFile.h"

#include <cerrno>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "Exceptions.h"
#include "FileAt.h"
#include "FileError.h"
#include "FileReplacement.h"
#include "LineBreaks.h"
#include "SourceFile.h"

namespace mutatesto {

namespace {

// The file is read this much at a time.
constexpr std::size_t kReadPiece = std::size_t{1} << 20;

}  // namespace

DocumentFile DocumentFile::Open(const std::string& path) {
  try {
    SourceFile file = SourceFile::Open(FileAt::FromPath(path), SourceFile::Lock::Shared);
    if (file.Size() > static_cast<std::uint64_t>(kMaxDocumentFileLength)) {
      throw EInvalidOperation(kTextExceedsMemoCapacity);
    }
    return DocumentFile(std::move(file));
  } catch (const FileError&) {
    throw EFOpenError(path);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

void DocumentFile::ReadText(const CharacterSet& charset,
                            const std::function<void(std::string_view)>& take) {
  std::unique_ptr<char[]> buffer;
  std::string normalized;
  try {
    buffer.reset(new char[kReadPiece]);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
  LineBreakNormalizer normalizer(charset);
  std::uint64_t read = 0;
  // The memo holds text only up to the first zero byte; the rest is read only to find
  // where the file ends.
  bool ended = false;
  for (;;) {
    std::size_t got = 0;
    normalized.clear();
    try {
      got = file_.ReadSome(buffer.get(), kReadPiece);
      read += got;
      // A file that ends before the length it reports (sysfs, a failing disk) is no
      // shorter text.
      if (got == 0 && read < file_.Size()) throw FileError(FileStep::Read, file_.path(), EIO);
      if (!ended) {
        std::string_view piece(buffer.get(), got);
        if (const std::size_t zero = piece.find('\0'); zero != std::string_view::npos) {
          piece = piece.substr(0, zero);
          ended = true;
        }
        normalizer.Feed(piece, normalized);
        ended = ended || got == 0;
        if (ended) normalizer.Finish(normalized);
      }
    } catch (const FileError&) {
      throw EFOpenError(file_.path());
    } catch (const std::bad_alloc&) {
      throw EOutOfMemory();
    }
    if (!normalized.empty()) take(normalized);
    if (got == 0) return;
  }
}

std::string ReadDocument(const std::string& path, const CharacterSet& charset) {
  DocumentFile file = DocumentFile::Open(path);
  std::string text;
  try {
    text.reserve(static_cast<std::size_t>(file.Size()));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
  file.ReadText(charset, [&text](std::string_view piece) {
    try {
      text.append(piece);
    } catch (const std::bad_alloc&) {
      throw EOutOfMemory();
    }
  });
  return text;
}

void SaveDocument(std::string_view text, const std::string& path) {
  try {
    FileReplacement file = FileReplacement::Begin(FileAt::FromPath(path));
    file.Append(text);
    file.Commit();
  } catch (const FileError& error) {
    ThrowSaveFailure(error, path);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

void ThrowSaveFailure(const FileError& error, const std::string& path) {
  switch (error.step()) {
    case FileStep::Write:
    case FileStep::Flush:
    case FileStep::Rename:
      throw EWriteError();
    case FileStep::Recovery:
      // A copy left from before is a file that cannot be written yet; a copy that does
      // not fit is a full disk like any other.
      if (error.code().value() == EEXIST) throw EFCreateError(path);
      throw EWriteError();
    default:
      throw EFCreateError(path);
  }
}

}  // namespace mutatesto
