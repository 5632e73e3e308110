// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextFile.h"

#include <cerrno>
#include <cstddef>
#include <new>
#include <utility>

#include "Exceptions.h"
#include "FileAt.h"
#include "FileError.h"
#include "LineBreaks.h"
#include "SafeRewrite.h"
#include "SourceFile.h"

namespace mutatesto {

namespace {

// The memo holds text only up to the first zero byte. Cutting before normalising gives the
// same text as after, without normalising bytes that are dropped.
void CutAtFirstZeroByte(std::string& text) {
  const std::size_t zero = text.find('\0');
  if (zero != std::string::npos) {
    text.resize(zero);
  }
}

}  // namespace

std::string ReadDocument(const std::string& path, const CharacterSet& charset) {
  try {
    SourceFile file = SourceFile::Open(FileAt::FromPath(path), SourceFile::Lock::Shared);
    if (file.Size() > static_cast<std::uint64_t>(kMaxDocumentFileLength)) {
      throw EInvalidOperation(kTextExceedsMemoCapacity);
    }
    std::string text = file.ReadRest();
    // A file that ends before the length it reports (sysfs, a failing disk) is no shorter
    // text.
    if (text.size() < file.Size()) throw FileError(FileStep::Read, path, EIO);
    CutAtFirstZeroByte(text);
    return NormalizeLineBreaks(std::move(text), charset);
  } catch (const FileError&) {
    throw EFOpenError(path);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

void SaveDocument(std::string_view text, const std::string& path) {
  try {
    SafeRewrite file = SafeRewrite::Begin(FileAt::FromPath(path));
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
    case FileStep::FinalFlush:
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
