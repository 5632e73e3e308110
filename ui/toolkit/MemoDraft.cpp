// SPDX-License-Identifier: GPL-3.0-or-later
#include "MemoDraft.h"

#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "LinePieceLimit.h"
#include "MemoLineCuts.h"

// The interface of what SCI_CREATELOADER returns: a document with no view, the component's
// way to fill a text on another thread. QScintilla does not install the component's header
// that declares it, so it is declared here as the component declares it: same name (which
// its run-time type information carries), same virtual functions in the same order.
class ILoader {
 public:
  // Drops the loader's reference to its document.
  virtual int Release() = 0;
  // Adds bytes at the end; an SC_STATUS_* code.
  virtual int AddData(const char* data, std::ptrdiff_t length) = 0;
  // The document, for SCI_SETDOCPOINTER, with the loader's reference.
  virtual void* ConvertToDocument() = 0;

 protected:
  ~ILoader() = default;
};

namespace mutatesto {

namespace {

// Without SC_DOCUMENTOPTION_TEXT_LARGE the document keeps its positions in an int.
constexpr std::size_t kCapacity = std::numeric_limits<int>::max();

// A held line's bytes past a piece, enough to see where a character crosses the piece's end.
constexpr std::size_t kCharacterSlack = 8;

// Where the line that starts at `from` ends: at its CR or LF, or at the end of `bytes`;
// `line_feed` is the first LF from `from` on (npos for none).
std::size_t LineEnd(std::string_view bytes, std::size_t from, std::size_t line_feed) {
  const std::size_t limit = std::min(line_feed, bytes.size());
  const std::size_t carriage_return = bytes.substr(0, limit).find('\r', from);
  return carriage_return == std::string_view::npos ? limit : carriage_return;
}

}  // namespace

std::size_t AppendPieces(std::string_view line, std::size_t keep, MemoCoding coding,
                         std::string& out, long base, std::vector<long>& breaks) {
  std::size_t from = 0;
  while (line.size() - from > kLinePieceBytes + keep) {
    const std::size_t end = from + FirstPieceEnd(line.substr(from), coding).end;
    out.append(line.substr(from, end - from));
    breaks.push_back(base + static_cast<long>(out.size()));
    out += MemoLineCuts::kBreak;
    from = end;
  }
  return from;
}

void AppendCutText(std::string_view text, std::size_t longer_than, MemoCoding coding,
                   std::string& out, long base, std::vector<long>& breaks) {
  for (std::size_t done = 0; done < text.size();) {
    const std::size_t end = std::min(text.find_first_of("\r\n", done), text.size());
    const std::string_view line = text.substr(done, end - done);
    const std::size_t from =
        line.size() > longer_than ? AppendPieces(line, 0, coding, out, base, breaks) : 0;
    out.append(line.substr(from));
    if (end < text.size()) out += text[end];
    done = end + 1;
  }
}

MemoDraft::MemoDraft(MemoDraft&& other) noexcept
    : loader_(std::exchange(other.loader_, nullptr)),
      shown_(other.shown_),
      size_(other.size_),
      ended_(other.ended_),
      differs_(other.differs_),
      coding_(other.coding_),
      display_size_(other.display_size_),
      line_(std::move(other.line_)),
      cutting_(other.cutting_),
      breaks_(std::move(other.breaks_)) {}

MemoDraft& MemoDraft::operator=(MemoDraft&& other) noexcept {
  if (this != &other) {
    if (loader_ != nullptr) loader_->Release();
    loader_ = std::exchange(other.loader_, nullptr);
    shown_ = other.shown_;
    size_ = other.size_;
    ended_ = other.ended_;
    differs_ = other.differs_;
    coding_ = other.coding_;
    display_size_ = other.display_size_;
    line_ = std::move(other.line_);
    cutting_ = other.cutting_;
    breaks_ = std::move(other.breaks_);
  }
  return *this;
}

MemoDraft::~MemoDraft() {
  if (loader_ != nullptr) loader_->Release();
}

bool MemoDraft::Append(std::string_view bytes) {
  if (loader_ == nullptr) return false;
  if (ended_ || bytes.empty()) return true;
  if (const void* zero = std::memchr(bytes.data(), 0, bytes.size()); zero != nullptr) {
    bytes =
        bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) - bytes.data()));
    ended_ = true;
  }
  if (!Feed(bytes)) {
    if (loader_ != nullptr) loader_->Release();
    loader_ = nullptr;
    return false;
  }
  if (!differs_ && !bytes.empty()) {
    differs_ = bytes.size() > shown_.size() - size_ ||
               std::memcmp(bytes.data(), shown_.data() + size_, bytes.size()) != 0;
  }
  size_ += bytes.size();
  return true;
}

bool MemoDraft::Feed(std::string_view bytes) {
  // Bytes [run, done) go in as they are; a line is held only when it may be long: when it
  // runs to the end of `bytes`, or no LF comes within kLongLineBytes.
  std::size_t run = 0;
  std::size_t done = 0;
  // The first LF from `done` on, looked for again only once `done` passed it: lines ended by
  // lone CRs cost one look for the next LF between them all.
  std::size_t line_feed = bytes.find('\n');
  while (done < bytes.size()) {
    if (line_feed != std::string_view::npos && line_feed < done) {
      line_feed = bytes.find('\n', done);
    }
    if (!line_.empty() || cutting_) {
      const std::size_t end = LineEnd(bytes, done, line_feed);
      if (!HoldLine(bytes.substr(done, end - done), end < bytes.size())) return false;
      run = done = end;
      if (end < bytes.size()) ++done;  // the line end goes with the next run
      continue;
    }
    if (line_feed != std::string_view::npos && line_feed - done <= kLongLineBytes) {
      // No line between here and the last LF of the next kLongLineBytes + 1 bytes can be long:
      // they all go at once, found from the end.
      const std::size_t window = std::min(bytes.size() - done, kLongLineBytes + 1);
      const void* last = memrchr(bytes.data() + done, '\n', window);
      done = static_cast<std::size_t>(static_cast<const char*>(last) - bytes.data()) + 1;
      continue;
    }
    const std::size_t end = LineEnd(bytes, done, line_feed);
    if (end < bytes.size() && end - done <= kLongLineBytes) {
      done = end + 1;
      continue;
    }
    // The start of a line that may be long.
    if (!Give(bytes.substr(run, done - run))) return false;
    if (!HoldLine(bytes.substr(done, end - done), end < bytes.size())) return false;
    run = done = end;
    if (end < bytes.size()) ++done;
  }
  return Give(bytes.substr(run, done - run));
}

bool MemoDraft::HoldLine(std::string_view part, bool complete) {
  line_.append(part);
  if (!cutting_ && line_.size() > kLongLineBytes) cutting_ = true;
  if (!cutting_) {
    if (!complete) return true;
    const bool held = Give(line_);
    line_.clear();
    return held;
  }
  // Whole pieces, each followed by a break, while the line goes on past them.
  std::string pieces;
  const std::size_t from = AppendPieces(line_, complete ? 0 : kCharacterSlack, coding_, pieces,
                                        static_cast<long>(display_size_), breaks_);
  if (complete) {
    pieces.append(std::string_view(line_).substr(from));
    line_.clear();
    cutting_ = false;
  } else {
    line_.erase(0, from);
  }
  return Give(pieces);
}

bool MemoDraft::Give(std::string_view bytes) {
  if (bytes.empty()) return true;
  const bool held = bytes.size() <= kCapacity - display_size_ &&
                    loader_->AddData(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())) ==
                        QsciScintillaBase::SC_STATUS_OK;
  display_size_ += bytes.size();
  return held;
}

void* MemoDraft::TakeDocument(std::vector<long>& breaks) {
  if (loader_ == nullptr) return nullptr;
  if (!HoldLine({}, true)) return nullptr;
  breaks = std::move(breaks_);
  return std::exchange(loader_, nullptr)->ConvertToDocument();
}

}  // namespace mutatesto
