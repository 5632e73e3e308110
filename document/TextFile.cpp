// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextFile.h"

#include <cstddef>
#include <new>
#include <string_view>
#include <utility>

#include "Exceptions.h"
#include "FileReplacement.h"
#include "LineBreaks.h"
#include "LockedFile.h"

namespace mutatesto {

namespace {

// Suspends the memo's repainting for the lifetime of the object.
class UpdateGuard final {
 public:
  explicit UpdateGuard(DocumentText& memo) : memo_(memo) { memo_.BeginUpdate(); }
  ~UpdateGuard() { memo_.EndUpdate(); }
  UpdateGuard(const UpdateGuard&) = delete;
  UpdateGuard& operator=(const UpdateGuard&) = delete;

 private:
  DocumentText& memo_;
};

// The memo holds text only up to the first zero byte. Cutting here, before the comparison
// with the memo's text, makes that comparison see what the memo would hold. Cutting before
// normalising gives the same text as after, without normalising bytes that are dropped.
void CutAtFirstZeroByte(std::string& text) {
  const std::size_t zero = text.find('\0');
  if (zero != std::string::npos) {
    text.resize(zero);
  }
}

[[nodiscard]] std::string ReadWholeFile(LockedFile& file) {
  const std::int64_t length = file.Length();
  if (length > kMaxDocumentFileLength) {
    throw EInvalidOperation(kTextExceedsMemoCapacity);
  }
  std::string content(static_cast<std::size_t>(length), '\0');
  file.ReadExactly(content.data(), content.size());
  return content;
}

}  // namespace

void RunHere(const std::function<void()>& piece) { piece(); }

void LoadDocument(DocumentText& memo, const std::string& path, const CharacterSet& charset,
                  const PieceRunner& run) {
  try {
    LockedFile file = LockedFile::OpenToRead(path);
    const UpdateGuard repainting_suspended(memo);
    std::string text;
    run([&] {
      text = ReadWholeFile(file);
      CutAtFirstZeroByte(text);
      text = NormalizeLineBreaks(std::move(text), charset);
    });
    if (text != memo.Text()) {
      memo.SetText(text);
    }
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

void SaveDocument(const DocumentText& memo, const std::string& path, const PieceRunner& run) {
  try {
    FileReplacement file = FileReplacement::Begin(path);
    const std::string_view text = memo.Text();
    run([&] {
      file.Write(text);
      file.Commit();
    });
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

}  // namespace mutatesto
