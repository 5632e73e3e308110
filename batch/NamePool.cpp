// SPDX-License-Identifier: GPL-3.0-or-later
#include "NamePool.h"

#include <cstring>

namespace mutatesto::batch {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

}  // namespace

NamePool::Ref NamePool::Add(std::string_view name) {
  const std::size_t needed = name.size() + 1;
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < needed) {
    blocks_.emplace_back();
    // Reserved, not filled: the pages of a block are touched only as names come.
    blocks_.back().reserve(std::max(kBlock, needed));
  }
  std::string& block = blocks_.back();
  const Ref ref{static_cast<std::uint32_t>(blocks_.size() - 1),
                static_cast<std::uint32_t>(block.size())};
  block.append(name).push_back('\0');
  ++count_;
  return ref;
}

std::string_view NamePool::Get(Ref ref) const {
  const char* const name = blocks_[ref.block].data() + ref.offset;
  return {name, std::strlen(name)};
}

}  // namespace mutatesto::batch
