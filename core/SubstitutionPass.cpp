#include "SubstitutionPass.h"

#include <algorithm>
#include <string>

#include "LargeBuffer.h"
#include "ReplaceInPlace.h"

namespace mutatesto {
namespace {

// The text of a pass as the rows change it. Until a row finds something it is the given
// text itself; from then on one buffer of our own that every later row edits in place.
class PassText final {
 public:
  PassText(std::string_view original, const CharacterSet& charset)
      : current_(original), charset_(charset) {}

  [[nodiscard]] std::string_view Current() const { return current_; }
  [[nodiscard]] bool EverChanged() const { return owns_text_; }

  // Replaces every occurrence of `pattern` (compared through the upper-case images when
  // `ignore_case`) by `replacement`, exactly as ReplaceAllText with ReplaceAll does.
  void ReplaceAll(std::string_view pattern, std::string_view replacement, bool ignore_case) {
    if (pattern.empty() || pattern.size() > current_.size()) return;
    std::string_view needle = pattern;
    SearchIn search;
    if (ignore_case) {
      pattern_image_.assign(pattern);
      charset_.WriteUpperCaseImage(pattern_image_, pattern_image_.data());
      needle = pattern_image_;
      search = ImageSearch();
    }
    const bool grows = replacement.size() > pattern.size();
    const std::size_t count = CountOccurrences(current_, needle, charset_, search, grows);
    if (count == 0) return;  // the text stays as it is, uncopied
    if (!owns_text_) {
      TakeOwnCopy(GrowthOf(current_.size(), count, pattern.size(), replacement.size()));
    }
    ReplaceInPlace(text_, needle, replacement, true, charset_, search,
                   grows ? count : kCountNotKnown);
    current_ = text_;
    image_is_current_ = false;
  }

  // The text as it stands, taken out of this object once the rows are done.
  [[nodiscard]] std::string Take() {
    if (!owns_text_) return std::string(current_);
    return std::move(text_);
  }

 private:
  // Where to search under IgnoreCase. A whole image, when the set needs one, is made
  // again only after the text has changed.
  SearchIn ImageSearch() {
    if (!image_is_current_) {
      image_search_ = UpperCaseSearch(current_, charset_, image_);
      image_is_current_ = true;
    }
    return image_search_;
  }

  void TakeOwnCopy(std::size_t first_growth) {
    // Room for later rows to grow the text without moving it; storage never written costs
    // no memory.
    const std::size_t size = current_.size();
    ReserveLarge(text_, size + std::max(first_growth, size / 4), size + first_growth);
    text_.assign(current_);
    current_ = text_;
    owns_text_ = true;
  }

  std::string_view current_;
  const CharacterSet& charset_;
  std::string text_;
  std::string image_;
  SearchIn image_search_;
  std::string pattern_image_;
  bool owns_text_ = false;
  bool image_is_current_ = false;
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
