// SPDX-License-Identifier: GPL-3.0-or-later
#include "Reference.h"

#include <algorithm>

namespace mutatesto::test {
namespace {

// Works out with plain byte loops what it gives to replace a pattern, run a table of pairs or
// preview such a run. When case is ignored, text and pattern are both turned into upper-case
// images; matches are found in the image and cut out of the untouched text, which works only
// because an image is as long as its source. BeginsInsideCharacter then rejects matches that start
// in the middle of a character. The pass hands each row the text the previous row left, and the
// preview does the same with bytes that remember their origin.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The well-formed UTF-8 byte sequences, one row per range of first bytes: the allowed
// range of each following byte.
struct SequenceForm {
  int length;
  unsigned char low[4];
  unsigned char high[4];
};

// The second-byte limits carry the special cases: E0 and F0 start at A0 and 90 to bar overlong
// forms, ED stops at 9F before the surrogates, and F4 stops at 8F, the end of U+10FFFF. The
// first-byte ranges do not overlap, so at most one row can fit.
constexpr SequenceForm kForms[] = {
    {1, {0x00}, {0x7F}},
    {2, {0xC2, 0x80}, {0xDF, 0xBF}},
    {3, {0xE0, 0xA0, 0x80}, {0xE0, 0xBF, 0xBF}},
    {3, {0xE1, 0x80, 0x80}, {0xEC, 0xBF, 0xBF}},
    {3, {0xED, 0x80, 0x80}, {0xED, 0x9F, 0xBF}},
    {3, {0xEE, 0x80, 0x80}, {0xEF, 0xBF, 0xBF}},
    {4, {0xF0, 0x90, 0x80, 0x80}, {0xF0, 0xBF, 0xBF, 0xBF}},
    {4, {0xF1, 0x80, 0x80, 0x80}, {0xF3, 0xBF, 0xBF, 0xBF}},
    {4, {0xF4, 0x80, 0x80, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF}},
};

// Plain char may be signed; without the cast a byte from 0x80 up could compare as negative against
// the table above or index a charset array out of range.
unsigned char ByteAt(const std::string& text, std::size_t i) {
  return static_cast<unsigned char>(text[i]);
}

// Length of the well-formed sequence at `start`, 0 if there is none.
int SequenceLength(const std::string& text, std::size_t start) {
  for (const SequenceForm& form : kForms) {
    // A sequence cut off by the end of the text is not well formed. The check also keeps the byte
    // loop below within the text.
    if (start + form.length > text.size()) continue;
    bool fits = true;
    for (int k = 0; k < form.length; ++k) {
      const unsigned char byte = ByteAt(text, start + k);
      if (byte < form.low[k] || byte > form.high[k]) fits = false;
    }
    if (fits) return form.length;
  }
  return 0;
}

// Expects a start and length confirmed by SequenceLength. The first byte gives its low bits and
// each later byte six more: E2 82 AC starts at 2, then 2 * 64 + 2 = 130, then 130 * 64 + 44 =
// 8364, which is U+20AC.
char32_t CodePoint(const std::string& text, std::size_t start, int length) {
  char32_t value = length == 1   ? ByteAt(text, start)
                   : length == 2 ? ByteAt(text, start) & 0x1F
                   : length == 3 ? ByteAt(text, start) & 0x0F
                                 : ByteAt(text, start) & 0x07;
  for (int k = 1; k < length; ++k) value = value * 64 + (ByteAt(text, start + k) & 0x3F);
  return value;
}

// The UTF-8 bytes of a code point, empty for a surrogate or a value beyond U+10FFFF.
std::string Utf8Bytes(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 + c / 64);
    out += static_cast<char>(0x80 + c % 64);
  } else if (c >= 0xD800 && c <= 0xDFFF) {
  } else if (c < 0x10000) {
    // The reverse of CodePoint: 8364 gives 8364 / 4096 = 2 for E2, 130 % 64 = 2 for 82 and 8364 %
    // 64 = 44 for AC.
    out += static_cast<char>(0xE0 + c / 4096);
    out += static_cast<char>(0x80 + c / 64 % 64);
    out += static_cast<char>(0x80 + c % 64);
  } else if (c <= 0x10FFFF) {
    out += static_cast<char>(0xF0 + c / 262144);
    out += static_cast<char>(0x80 + c / 4096 % 64);
    out += static_cast<char>(0x80 + c / 64 % 64);
    out += static_cast<char>(0x80 + c % 64);
  }
  return out;
}

// Judges only from the bytes in `search_text`, so a caller that has cut the text decides how far
// back counts. In a single-byte set the answer is always false.
bool BeginsInsideCharacter(const std::string& search_text, std::size_t candidate,
                           const ReferenceCharset& charset) {
  if (charset.kind == CharacterSet::Kind::DoubleByte) {
    int count = 0;
    std::size_t at = candidate;
    // The byte before the run is no lead byte, so a character ends there and the run pairs up from
    // its start. An odd count leaves the last lead byte to take the candidate as its second byte:
    // after 81 81 a byte stands alone, after 81 81 81 it is a trail byte.
    while (at > 0 && charset.lead[ByteAt(search_text, at - 1)]) {
      ++count;
      --at;
    }
    return count % 2 == 1;
  }
  if (charset.kind == CharacterSet::Kind::Utf8) {
    // A sequence is at most four bytes long: one that covers the candidate starts within
    // three bytes before it.
    for (std::size_t start = candidate > 3 ? candidate - 3 : 0; start < candidate; ++start) {
      const int length = SequenceLength(search_text, start);
      if (length > 1 && start + length > candidate) return true;
    }
  }
  return false;
}

std::size_t FindFirst(const std::string& search_text, const std::string& search_pattern,
                      const ReferenceCharset& charset) {
  // An empty pattern would otherwise equal the text at position 0 and be found without end.
  if (search_text.empty() || search_pattern.empty()) return kNone;
  // Adding on the left instead of subtracting on the right avoids unsigned wrap-around when the
  // pattern is longer than the text.
  for (std::size_t candidate = 0; candidate + search_pattern.size() <= search_text.size();
       ++candidate) {
    bool equal = true;
    for (std::size_t k = 0; k < search_pattern.size() && equal; ++k) {
      equal = search_text[candidate + k] == search_pattern[k];
    }
    // A match rejected here moves the search on by one byte, not by the pattern's length, so an
    // overlapping later candidate still gets its turn.
    if (equal && !BeginsInsideCharacter(search_text, candidate, charset)) return candidate;
  }
  return kNone;
}

bool SameBytes(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

// Each branch appends exactly as many bytes as it steps over. Callers rely on this: an offset or
// length found in the image is used unchanged on the text.
std::string ReferenceUpperCaseImage(const std::string& text, const ReferenceCharset& charset) {
  std::string image;
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char byte = ByteAt(text, i);
    if (charset.kind == CharacterSet::Kind::SingleByte) {
      image += static_cast<char>(charset.upper[byte]);
      i += 1;
    } else if (charset.kind == CharacterSet::Kind::DoubleByte) {
      // A pair is copied as it is, so a trail byte that looks like a letter keeps its case. A lead
      // byte at the very end has no partner and goes through the table as a single byte.
      if (charset.lead[byte] && i + 1 < text.size()) {
        image += text.substr(i, 2);
        i += 2;
      } else {
        image += static_cast<char>(charset.upper[byte]);
        i += 1;
      }
    } else {
      const int length = SequenceLength(text, i);
      // A byte that starts no well-formed sequence is kept and stepped over alone, so the next
      // byte is tried as a start of its own.
      if (length == 0) {
        image += text[i];
        i += 1;
        continue;
      }
      // A UTF-8 charset must have `to_upper` set, since calling an empty std::function throws.
      const std::string upper = Utf8Bytes(charset.to_upper(CodePoint(text, i, length)));
      // An upper form of another length would shift all later offsets, so such a letter stands for
      // itself: "ı" takes two bytes and its capital "I" one. A result that Utf8Bytes cannot encode
      // comes back empty and is dropped the same way.
      if (upper.size() == static_cast<std::size_t>(length)) {
        image += upper;
      } else {
        image += text.substr(i, length);
      }
      i += length;
    }
  }
  return image;
}

std::string ReferenceReplaceAllText(const std::string& text, const std::string& pattern,
                                    const std::string& replacement, ReplaceFlags flags,
                                    const ReferenceCharset& charset, std::size_t* replaced) {
  std::size_t ignored = 0;
  std::size_t& count = replaced != nullptr ? *replaced : ignored;
  // Set before any return, so the caller reads 0 when nothing matches, whatever the variable held.
  count = 0;
  const bool ignore_case = (flags & IgnoreCase) != 0;
  std::string search_text = ignore_case ? ReferenceUpperCaseImage(text, charset) : text;
  const std::string search_pattern =
      ignore_case ? ReferenceUpperCaseImage(pattern, charset) : pattern;
  std::string rest = text;
  std::string result;
  // For "aaa", "aa" and "X" the first round writes "X" and leaves "a"; the second finds nothing
  // and appends it, giving "Xa". An occurrence at the very end leaves nothing to append, so the
  // loop simply stops.
  while (!search_text.empty()) {
    const std::size_t p = FindFirst(search_text, search_pattern, charset);
    if (p == kNone) {
      result += rest;
      return result;
    }
    const std::size_t length = search_pattern.size();
    result += rest.substr(0, p);
    result += replacement;
    ++count;
    // `rest` and `search_text` must be cut by the same amount to stay aligned. The replacement
    // goes only into `result`, so inserted text is never searched.
    rest = rest.substr(p + length);
    if ((flags & ReplaceAll) == 0) {
      result += rest;
      return result;
    }
    search_text = search_text.substr(p + length);
  }
  return result;
}

PassResult ReferenceSubstitutionPass(const std::string& text, const SubstitutionTable& table,
                                     bool ignore_case, PassDirection direction,
                                     const ReferenceCharset& charset) {
  const ReplaceFlags flags = ReplaceAll | (ignore_case ? IgnoreCase : 0u);
  std::string current = text;
  std::vector<std::size_t> row_counts;
  for (const SubstitutionPair& pair : table) {
    std::size_t replaced = 0;
    if (direction == PassDirection::Forward) {
      current = ReferenceReplaceAllText(current, pair.FindText, pair.ReplaceText, flags, charset,
                                        &replaced);
    } else {
      current = ReferenceReplaceAllText(current, pair.ReplaceText, pair.FindText, flags, charset,
                                        &replaced);
    }
    row_counts.push_back(replaced);
  }
  // Compares the final text with the first one, not the counts: rows "a" to "b" and "b" to "a"
  // turn "a" back into "a", which is NotFound although both rows count 1.
  const PassOutcome outcome =
      SameBytes(current, text) ? PassOutcome::NotFound : PassOutcome::Changed;
  return PassResult{current, outcome, row_counts};
}

std::vector<std::size_t> ReferenceOccurrences(const std::string& text, const std::string& pattern,
                                              bool ignore_case, const ReferenceCharset& charset) {
  const std::string search_text = ignore_case ? ReferenceUpperCaseImage(text, charset) : text;
  const std::string search_pattern =
      ignore_case ? ReferenceUpperCaseImage(pattern, charset) : pattern;
  std::vector<std::size_t> occurrences;
  if (search_pattern.empty()) return occurrences;
  // As ReferenceReplaceAllText, which searches the rest of the text behind each occurrence
  // as a text of its own: what lies before `from` is not looked at.
  std::size_t from = 0;
  for (std::size_t candidate = 0; candidate + search_pattern.size() <= search_text.size();
       ++candidate) {
    if (search_text.compare(candidate, search_pattern.size(), search_pattern) != 0) continue;
    // A run of lead bytes counts back to `from`; a UTF-8 sequence that covers the candidate
    // starts within three bytes before it, and not before `from`.
    bool inside = false;
    if (charset.kind == CharacterSet::Kind::DoubleByte) {
      std::size_t at = candidate;
      while (at > from && charset.lead[ByteAt(search_text, at - 1)]) --at;
      inside = (candidate - at) % 2 == 1;
    } else {
      const std::size_t look_back = std::min<std::size_t>(candidate - from, 3);
      // The window begins no earlier than `from`, and its four bytes from the candidate on hold
      // the rest of a sequence that starts before it.
      inside = BeginsInsideCharacter(search_text.substr(candidate - look_back, look_back + 4),
                                     look_back, charset);
    }
    if (inside) continue;
    occurrences.push_back(candidate);
    from = candidate + search_pattern.size();
    // The loop's own increment then brings the candidate to `from`, so occurrences never overlap.
    candidate = from - 1;
  }
  return occurrences;
}

ReferencePreviewResult ReferencePreview(const std::string& text, const SubstitutionTable& table,
                                        bool ignore_case, PassDirection direction,
                                        const ReferenceCharset& charset) {
  // Each byte of the text as the rows leave it, and the byte of the original it is, or kNone
  // for a byte a row put in.
  struct Byte {
    char value;
    std::size_t origin;
  };
  std::vector<Byte> current;
  for (std::size_t i = 0; i < text.size(); ++i) current.push_back({text[i], i});
  ReferencePreviewResult result;
  for (const SubstitutionPair& pair : table) {
    const bool forward = direction == PassDirection::Forward;
    const std::string& find = forward ? pair.FindText : pair.ReplaceText;
    const std::string& replace = forward ? pair.ReplaceText : pair.FindText;
    std::string bytes;
    for (const Byte& byte : current) bytes += byte.value;
    const std::vector<std::size_t> found = ReferenceOccurrences(bytes, find, ignore_case, charset);
    result.row_counts.push_back(found.size());
    std::vector<Byte> next;
    std::size_t read = 0;
    for (const std::size_t at : found) {
      // Bytes are only dropped or inserted, never reordered, so the origins of the carried bytes
      // keep rising from row to row.
      next.insert(next.end(), current.begin() + read, current.begin() + at);
      for (const char c : replace) next.push_back({c, kNone});
      // The length of `find` serves for the match in the image too, as both are equally long.
      read = at + find.size();
    }
    next.insert(next.end(), current.begin() + read, current.end());
    current = std::move(next);
  }
  // A stretch of the text lies between two bytes carried through that are neighbours in
  // the result (or the result's ends); the result's bytes between them take its place.
  std::size_t last_carried = kNone;  // origin of the last carried byte, kNone before any
  std::string in_between;
  const auto stretch_ends = [&](std::size_t next_origin) {
    const std::size_t begin = last_carried == kNone ? 0 : last_carried + 1;
    // With "abc" and "b" replaced by "XY", the byte "c" has origin 2 and `begin` is 1, so "XY" is
    // compared with "b" and [1, 2) is reported. Carried bytes that were neighbours in the text
    // leave no stretch.
    if (next_origin > begin && in_between != text.substr(begin, next_origin - begin)) {
      result.ranges.emplace_back(begin, next_origin);
    }
    in_between.clear();
  };
  for (const Byte& byte : current) {
    if (byte.origin == kNone) {
      in_between += byte.value;
      continue;
    }
    stretch_ends(byte.origin);
    last_carried = byte.origin;
  }
  // Closes the stretch after the last carried byte; if no byte was carried, that is the whole
  // text.
  stretch_ends(text.size());
  return result;
}

}  // namespace mutatesto::test
