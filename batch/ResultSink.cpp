// SPDX-License-Identifier: GPL-3.0-or-later
#include "ResultSink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "FileError.h"
#include "Report.h"
#include "SafeRewrite.h"

namespace mutatesto::batch {
namespace {

constexpr std::size_t kCopyPiece = std::size_t{32} << 20;

// The result is written once this much has come, in whole blocks, so that it goes straight
// to the disk.
constexpr std::size_t kWritePiece = std::size_t{32} << 20;
constexpr std::size_t kBlock = 4096;

}  // namespace

void ResultSink::Compare::File(std::string_view bytes) { Next(bytes, true, false); }

void ResultSink::Compare::Result(std::string_view bytes, bool same) { Next(bytes, false, same); }

void ResultSink::Compare::Next(std::string_view bytes, bool from_file, bool same) {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::uint64_t& this_side = from_file ? file_size_ : result_size_;
  const std::uint64_t other_side = from_file ? result_size_ : file_size_;
  const bool was_ahead = this_side > other_side;
  this_side += bytes.size();
  if (differs_) return;
  if (!was_ahead) {
    // The other side's bytes wait in ahead_ (or none wait): the overlap is compared.
    const std::size_t overlap = std::min(bytes.size(), ahead_.size() - front_);
    if (!same && std::memcmp(bytes.data(), ahead_.data() + front_, overlap) != 0) {
      return Drop();
    }
    front_ += overlap;
    bytes.remove_prefix(overlap);
  }
  // Compared bytes are let go of once they are half of what is kept.
  if (front_ == ahead_.size() || front_ > ahead_.size() / 2) {
    ahead_.erase(0, front_);
    front_ = 0;
  }
  ahead_.append(bytes);
  if (ahead_.size() - front_ > most_ahead_) Drop();
}

void ResultSink::Compare::Drop() {
  differs_ = true;
  std::string().swap(ahead_);
  front_ = 0;
}

bool ResultSink::Compare::Differs() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return differs_ || file_size_ != result_size_;
}

void ResultSink::Read(std::string_view file_bytes) { compare_.File(file_bytes); }

void ResultSink::Grown(const PassSoFar& so_far) {
  // Compared at once, so that the file's bytes read wait only for the pieces on their way.
  compare_.Result(std::string_view(result_).substr(compared_), so_far.replaced == 0);
  compared_ = result_.size();
  if (so_far.ended) {
    // The file was read whole before the result ended: a result that holds its own bytes
    // (rows that undid each other) begins no save.
    if (so_far.replaced != 0 && !save_ && !compare_.Differs()) {
      replaced_ = true;
      result_.clear();
      compared_ = 0;
      return;
    }
    return Take(result_, result_.size(), so_far.replaced);
  }
  if (result_.size() >= kWritePiece) {
    Take(result_, result_.size() / kBlock * kBlock, so_far.replaced);
  }
}

void ResultSink::Take(std::string& result, std::size_t count, std::size_t replaced) {
  const std::string_view bytes(result.data(), count);
  if (count > compared_) compare_.Result(bytes.substr(compared_), replaced == 0);
  compared_ -= std::min(compared_, count);
  if (replaced == 0) {
    unchanged_ += count;  // the file's own bytes so far
  } else {
    // From the first replacement on, even when nothing more comes: an empty result is one.
    if (save_to_ != nullptr) Write(bytes);
    replaced_ = true;
  }
  result.erase(0, count);
}

void ResultSink::TakeWhole(std::string_view result, std::size_t replaced) {
  compare_.Result(result, replaced == 0);
  if (replaced == 0) return;
  replaced_ = true;
  if (save_to_ != nullptr && compare_.Differs()) Write(result);
}

bool ResultSink::Changed() const { return replaced_ && compare_.Differs(); }

std::optional<SafeRewrite> ResultSink::TakeSave() {
  std::optional<SafeRewrite> save = std::exchange(save_, std::nullopt);
  if (!Changed()) save.reset();
  return save;
}

void ResultSink::Write(std::string_view bytes) {
  try {
    if (!save_) {
      save_.emplace(SafeRewrite::Begin(*save_to_));
      CopyUnchangedBytes();
    }
    save_->Append(bytes);
  } catch (const FileError& error) {
    if (error.step() == FileStep::Read) throw;
    throw SaveFailure(error);
  }
}

void ResultSink::CopyUnchangedBytes() {
  std::uint64_t offset = 0;
  while (offset < unchanged_) {
    scratch_.resize(std::min<std::uint64_t>(unchanged_ - offset, kCopyPiece));
    const std::size_t got = save_to_->ReadSomeAt(scratch_.data(), scratch_.size(), offset);
    // The file got shorter, though it is locked.
    if (got == 0) throw FileError(FileStep::Read, save_to_->path(), EIO);
    save_->Append(std::string_view(scratch_.data(), got));
    offset += got;
  }
}

}  // namespace mutatesto::batch
