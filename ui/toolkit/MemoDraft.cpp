// SPDX-License-Identifier: GPL-3.0-or-later
#include "MemoDraft.h"

#include <Qsci/qsciscintillabase.h>

#include <cstring>
#include <limits>
#include <utility>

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

}  // namespace

MemoDraft::MemoDraft(MemoDraft&& other) noexcept
    : loader_(std::exchange(other.loader_, nullptr)), size_(other.size_), ended_(other.ended_) {}

MemoDraft& MemoDraft::operator=(MemoDraft&& other) noexcept {
  if (this != &other) {
    if (loader_ != nullptr) loader_->Release();
    loader_ = std::exchange(other.loader_, nullptr);
    shown_ = other.shown_;
    size_ = other.size_;
    ended_ = other.ended_;
    differs_ = other.differs_;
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
  const bool held = bytes.size() <= kCapacity - size_ &&
                    loader_->AddData(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())) ==
                        QsciScintillaBase::SC_STATUS_OK;
  if (!held) {
    loader_->Release();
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

void* MemoDraft::TakeDocument() {
  if (loader_ == nullptr) return nullptr;
  return std::exchange(loader_, nullptr)->ConvertToDocument();
}

}  // namespace mutatesto
