// SPDX-License-Identifier: GPL-3.0-or-later
#include "HashedLiteralScan.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

namespace mutatesto {
namespace {

constexpr std::size_t kKeyWidth = 4;
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// The key of the `Width` bytes at `at`. A width known when compiling: a memcpy of a width
// known only at run time is a call into the C library at every byte of the text.
template <std::size_t Width>
std::uint32_t KeyOf(const unsigned char* at) {
  std::uint32_t key = 0;
  std::memcpy(&key, at, Width);
  return key;
}

std::uint32_t KeyAt(const unsigned char* at, std::size_t width) {
  switch (width) {
    case 1:
      return KeyOf<1>(at);
    case 2:
      return KeyOf<2>(at);
    case 3:
      return KeyOf<3>(at);
    default:
      return KeyOf<4>(at);
  }
}

// The literals whose key is `width` bytes wide: all of at least four bytes, keyed by the
// four of theirs that the fewest other literals share, or all of one shorter length, keyed
// by their whole bytes. Read only once linked: a literal found once is passed over by its
// mark, not unlinked, so that threads share the table.
class KeyTable final {
 public:
  explicit KeyTable(std::size_t width) : width_(width) {}

  void Add(std::uint32_t literal, std::uint32_t key, std::size_t offset) {
    entries_.push_back(Entry{key, literal, static_cast<std::uint32_t>(offset), kNone});
  }

  [[nodiscard]] bool Empty() const { return entries_.empty(); }

  // Links the entries into slots once all are added.
  void Link() {
    const auto bits =
        static_cast<unsigned>(std::max<std::size_t>(4, std::bit_width(entries_.size() * 2)));
    shift_ = 32 - bits;
    heads_.assign(std::size_t{1} << bits, kNone);
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
      std::uint32_t& head = heads_[Slot(entries_[i].key)];
      entries_[i].next = head;
      head = i;
    }
  }

  void Scan(const std::vector<std::string>& literals, std::string_view text,
            std::vector<char>& found) const {
    switch (width_) {
      case 1:
        return ScanWith<1>(literals, text, found);
      case 2:
        return ScanWith<2>(literals, text, found);
      case 3:
        return ScanWith<3>(literals, text, found);
      default:
        return ScanWith<4>(literals, text, found);
    }
  }

 private:
  template <std::size_t Width>
  void ScanWith(const std::vector<std::string>& literals, std::string_view text,
                std::vector<char>& found) const {
    if (text.size() < Width) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t last = text.size() - Width;
    for (std::size_t at = 0; at <= last; ++at) {
      const std::uint32_t key = KeyOf<Width>(bytes + at);
      for (std::uint32_t link = heads_[Slot(key)]; link != kNone;) {
        const Entry& entry = entries_[link];
        if (entry.key == key && found[entry.literal] == 0 &&
            Matches(literals[entry.literal], text, at, entry.offset)) {
          found[entry.literal] = 1;
        }
        link = entry.next;
      }
    }
  }

  struct Entry {
    std::uint32_t key;
    std::uint32_t literal;
    std::uint32_t offset;  // of the key's bytes in the literal
    std::uint32_t next;
  };

  [[nodiscard]] std::size_t Slot(std::uint32_t key) const {
    return (key * std::uint32_t{0x9E3779B1}) >> shift_;
  }

  static bool Matches(const std::string& literal, std::string_view text, std::size_t key_at,
                      std::size_t offset) {
    if (key_at < offset) return false;
    const std::size_t start = key_at - offset;
    return literal.size() <= text.size() - start &&
           std::memcmp(text.data() + start, literal.data(), literal.size()) == 0;
  }

  std::size_t width_;
  unsigned shift_ = 28;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> heads_;
};

class HashedLiteralScan final : public LiteralScan {
 public:
  explicit HashedLiteralScan(const std::vector<std::string_view>& literals) {
    literals_.assign(literals.begin(), literals.end());
    for (std::size_t width = 1; width <= kKeyWidth; ++width) tables_.emplace_back(width);
    // How many literals hold each four-byte key, to key each literal by its rarest one.
    std::unordered_map<std::uint32_t, std::uint32_t> sharing;
    for (const std::string& literal : literals_) {
      for (std::size_t at = 0; at + kKeyWidth <= literal.size(); ++at) {
        ++sharing[KeyAt(Bytes(literal) + at, kKeyWidth)];
      }
    }
    for (std::uint32_t i = 0; i < literals_.size(); ++i) {
      const std::string& literal = literals_[i];
      if (literal.empty()) continue;
      if (literal.size() < kKeyWidth) {
        tables_[literal.size() - 1].Add(i, KeyAt(Bytes(literal), literal.size()), 0);
        continue;
      }
      std::size_t best = 0;
      std::uint32_t best_sharing = kNone;
      for (std::size_t at = 0; at + kKeyWidth <= literal.size(); ++at) {
        const std::uint32_t shared = sharing[KeyAt(Bytes(literal) + at, kKeyWidth)];
        if (shared < best_sharing) {
          best = at;
          best_sharing = shared;
        }
      }
      tables_[kKeyWidth - 1].Add(i, KeyAt(Bytes(literal) + best, kKeyWidth), best);
    }
    std::erase_if(tables_, [](const KeyTable& table) { return table.Empty(); });
    for (KeyTable& table : tables_) table.Link();
  }

  [[nodiscard]] std::unique_ptr<Scratch> MakeScratch() const override { return nullptr; }

  void MarkOccurring(std::string_view text, Scratch*, std::vector<char>& found) const override {
    for (const KeyTable& table : tables_) table.Scan(literals_, text, found);
  }

 private:
  static const unsigned char* Bytes(const std::string& literal) {
    return reinterpret_cast<const unsigned char*>(literal.data());
  }

  std::vector<std::string> literals_;
  std::vector<KeyTable> tables_;
};

}  // namespace

std::unique_ptr<LiteralScan> MakeHashedLiteralScan(const std::vector<std::string_view>& literals) {
  return std::make_unique<HashedLiteralScan>(literals);
}

}  // namespace mutatesto
