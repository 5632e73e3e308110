// SPDX-License-Identifier: GPL-3.0-or-later
#include "HyperscanLiteralScan.h"

#include <algorithm>
#include <new>

#if defined(MUTATESTO_HAVE_HYPERSCAN)
#include <hs.h>
#endif

namespace mutatesto {

#if defined(MUTATESTO_HAVE_HYPERSCAN)
namespace {

// Compiles a set of literals into one Hyperscan block-mode database and marks which of them occur
// in a text. The factory builds the database and a prototype scratch; each thread clones that
// prototype through MakeScratch and hands the clone to MarkOccurring, so scans only read the
// shared object. Where the library is not built in, the same two functions remain, one answering
// false and the other nullptr.
struct DatabaseFree {
  void operator()(hs_database_t* database) const { hs_free_database(database); }
};
struct ScratchFree {
  void operator()(hs_scratch_t* scratch) const { hs_free_scratch(scratch); }
};

// Hyperscan's database is read only and shared; its scratch is one thread's.
class HyperscanScratch final : public LiteralScan::Scratch {
 public:
  explicit HyperscanScratch(hs_scratch_t* scratch) : scratch_(scratch) {}
  [[nodiscard]] hs_scratch_t* get() const { return scratch_.get(); }

 private:
  std::unique_ptr<hs_scratch_t, ScratchFree> scratch_;
};

class HyperscanLiteralScan final : public LiteralScan {
 public:
  HyperscanLiteralScan(hs_database_t* database, hs_scratch_t* scratch, std::size_t longest)
      : database_(database), scratch_(scratch), longest_(longest) {}

  [[nodiscard]] std::unique_ptr<Scratch> MakeScratch() const override {
    // No database means that no literal had any bytes: there is no prototype to clone, and
    // MarkOccurring returns before it looks at the scratch.
    if (!database_) return nullptr;
    hs_scratch_t* copy = nullptr;
    if (hs_clone_scratch(scratch_.get(), &copy) != HS_SUCCESS) throw std::bad_alloc();
    return std::make_unique<HyperscanScratch>(copy);
  }

  void MarkOccurring(std::string_view text, Scratch* scratch,
                     std::vector<char>& found) const override {
    if (!database_) return;
    // Every occurrence is reported. (HS_FLAG_SINGLEMATCH would report only the first, but
    // Hyperscan 5.4 fails some scans of literal sets compiled with it.)
    const auto mark = [](unsigned int id, unsigned long long, unsigned long long, unsigned int,
                         void* context) -> int {
      (*static_cast<std::vector<char>*>(context))[id] = 1;
      // Anything but 0 would end the scan early with an error code, which the check below would
      // take for a failure and mark every literal.
      return 0;
    };
    // The library takes at most 4 GiB at a time: longer texts go in overlapping parts.
    constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;
    for (std::size_t start = 0;;) {
      const std::size_t size = std::min(kMostAtOnce, text.size() - start);
      const hs_error_t error =
          hs_scan(database_.get(), text.data() + start, static_cast<unsigned int>(size), 0,
                  static_cast<HyperscanScratch*>(scratch)->get(), mark, &found);
      // Should the library fail, every literal is taken to occur: slower, never wrong.
      if (error != HS_SUCCESS) return std::fill(found.begin(), found.end(), 1);
      if (start + size == text.size()) return;
      // The next part begins longest_ - 1 bytes before this one's end, so a literal across the cut
      // lies whole in it. With longest_ 5, a literal at 2^30 - 5 still fits the first part, and
      // one at 2^30 - 4 is found in the second.
      start += size - (longest_ - 1);
    }
  }

 private:
  std::unique_ptr<hs_database_t, DatabaseFree> database_;
  std::unique_ptr<hs_scratch_t, ScratchFree> scratch_;  // the prototype of every thread's
  std::size_t longest_;
};

}  // namespace

bool HyperscanRuns() {
  static const bool runs = hs_valid_platform() == HS_SUCCESS;
  return runs;
}

std::unique_ptr<LiteralScan> MakeHyperscanLiteralScan(
    const std::vector<std::string_view>& literals) {
  std::vector<const char*> bytes;
  std::vector<unsigned int> flags;
  std::vector<unsigned int> ids;
  std::vector<std::size_t> lengths;
  std::size_t longest = 0;
  for (std::size_t i = 0; i < literals.size(); ++i) {
    if (literals[i].empty()) continue;
    bytes.push_back(literals[i].data());
    flags.push_back(0);
    // The id is the index in `literals`, not in the compacted arrays, since the callback uses it
    // to index `found`: "ab", "", "cd" get ids 0 and 2.
    ids.push_back(static_cast<unsigned int>(i));
    lengths.push_back(literals[i].size());
    longest = std::max(longest, literals[i].size());
  }
  // A scan that marks nothing, rather than nullptr, which would tell the caller that the library
  // refused.
  if (bytes.empty()) return std::make_unique<HyperscanLiteralScan>(nullptr, nullptr, 0);
  hs_database_t* database = nullptr;
  hs_compile_error_t* error = nullptr;
  if (hs_compile_lit_multi(bytes.data(), flags.data(), ids.data(), lengths.data(),
                           static_cast<unsigned int>(bytes.size()), HS_MODE_BLOCK, nullptr,
                           &database, &error) != HS_SUCCESS) {
    hs_free_compile_error(error);
    return nullptr;
  }
  hs_scratch_t* scratch = nullptr;
  if (hs_alloc_scratch(database, &scratch) != HS_SUCCESS) {
    // No unique_ptr owns the database yet, so it is freed by hand.
    hs_free_database(database);
    return nullptr;
  }
  return std::make_unique<HyperscanLiteralScan>(database, scratch, longest);
}

#else

bool HyperscanRuns() { return false; }

std::unique_ptr<LiteralScan> MakeHyperscanLiteralScan(const std::vector<std::string_view>&) {
  return nullptr;
}

#endif

}  // namespace mutatesto
