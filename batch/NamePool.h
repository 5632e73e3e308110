// SPDX-License-Identifier: GPL-3.0-or-later
// The names of a run kept end to end in large blocks, so that a million names cost their
// own bytes and little more.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mutatesto::batch {

// Names, each ended by a zero byte, in blocks of 1 MiB that are never moved: a name never
// straddles two blocks, and one longer than a block has a block of its own. Names hold no
// zero byte.
class NamePool final {
 public:
  // Where a name is: its block and its offset in it.
  struct Ref {
    std::uint32_t block = 0;
    std::uint32_t offset = 0;
  };

  // Keeps a copy of `name` and tells where it is.
  Ref Add(std::string_view name);

  [[nodiscard]] std::string_view Get(Ref ref) const;

  // The names added so far, in the order they were added.
  [[nodiscard]] std::size_t size() const { return count_; }
  template <typename Each>
  void ForEach(Each each) const;

 private:
  std::vector<std::string> blocks_;
  std::size_t count_ = 0;
};

template <typename Each>
void NamePool::ForEach(Each each) const {
  for (std::uint32_t block = 0; block < blocks_.size(); ++block) {
    const std::string& bytes = blocks_[block];
    for (std::size_t offset = 0; offset < bytes.size();) {
      const Ref ref{block, static_cast<std::uint32_t>(offset)};
      const std::string_view name = Get(ref);
      each(ref, name);
      offset += name.size() + 1;
    }
  }
}

}  // namespace mutatesto::batch
