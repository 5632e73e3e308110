#include "SubstitutionPass.h"

#include <utility>
#include <vector>

#include "OccurrenceSearch.h"
#include "Splice.h"

namespace mutatesto {
namespace {

// The text of a pass as the rows change it. Two buffers take turns as source and
// destination, so a long pass allocates its storage once; a row that finds nothing copies
// nothing, and the upper-case image is remade only after the text has changed.
class PassText final {
 public:
  PassText(std::string_view original, const CharacterSet& charset)
      : current_(original), charset_(charset) {}

  [[nodiscard]] std::string_view Current() const { return current_; }
  [[nodiscard]] bool EverChanged() const { return ever_changed_; }

  // Replaces every occurrence of `pattern` (compared through the upper-case images when
  // `ignore_case`) by `replacement`, exactly as ReplaceAllText with ReplaceAll does.
  void ReplaceAll(std::string_view pattern, std::string_view replacement, bool ignore_case) {
    if (pattern.empty() || pattern.size() > current_.size()) return;
    std::string_view haystack = current_;
    std::string_view needle = pattern;
    if (ignore_case) {
      if (!image_is_current_) {
        image_.resize(current_.size());
        charset_.WriteUpperCaseImage(current_, image_.data());
        image_is_current_ = true;
      }
      pattern_image_.assign(pattern);
      charset_.WriteUpperCaseImage(pattern_image_, pattern_image_.data());
      haystack = image_;
      needle = pattern_image_;
    }
    FindOccurrences(haystack, needle, charset_, true, positions_);
    if (positions_.empty()) return;
    SpliceReplacements(current_, positions_, pattern.size(), replacement, spare_);
    owned_.swap(spare_);
    current_ = owned_;
    image_is_current_ = false;
    ever_changed_ = true;
  }

  // The text as it stands, taken out of this object once the rows are done.
  [[nodiscard]] std::string Take() {
    if (!ever_changed_) return std::string(current_);
    return std::move(owned_);
  }

 private:
  std::string_view current_;
  const CharacterSet& charset_;
  std::string owned_;
  std::string spare_;
  std::string image_;
  std::string pattern_image_;
  std::vector<std::size_t> positions_;
  bool image_is_current_ = false;
  bool ever_changed_ = false;
};

}  // namespace

PassResult RunSubstitutionPass(std::string_view text, const SubstitutionTable& table,
                               bool ignore_case, PassDirection direction,
                               const CharacterSet& charset) {
  PassText pass_text(text, charset);
  for (const SubstitutionPair& pair : table) {
    if (direction == PassDirection::Forward) {
      pass_text.ReplaceAll(pair.FindText, pair.ReplaceText, ignore_case);
    } else {
      pass_text.ReplaceAll(pair.ReplaceText, pair.FindText, ignore_case);
    }
  }
  // Byte for byte, whatever the flags: rows may have undone each other.
  const bool same = !pass_text.EverChanged() || pass_text.Current() == text;
  return PassResult{pass_text.Take(), same ? PassOutcome::NotFound : PassOutcome::Changed};
}

}  // namespace mutatesto
