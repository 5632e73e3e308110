// SPDX-License-Identifier: GPL-3.0-or-later
// A deliberately plain model of the replacement rules, for differential tests: byte loops
// that follow the rules step by step, with no attempt at speed.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ReplaceAllText.h"
#include "SubstitutionPass.h"

namespace mutatesto::test {

// What the model knows about a character set; the test builds the CharacterSet under test
// from the same facts.
struct ReferenceCharset {
  CharacterSet::Kind kind = CharacterSet::Kind::SingleByte;
  std::function<char32_t(char32_t)> to_upper;  // UTF-8 only
  std::array<unsigned char, 256> upper{};      // single- and double-byte
  std::array<bool, 256> lead{};                // double-byte only
};

std::string ReferenceUpperCaseImage(const std::string& text, const ReferenceCharset& charset);

// `replaced`, when given, is told how many occurrences were replaced.
std::string ReferenceReplaceAllText(const std::string& text, const std::string& pattern,
                                    const std::string& replacement, ReplaceFlags flags,
                                    const ReferenceCharset& charset,
                                    std::size_t* replaced = nullptr);

// Where ReferenceReplaceAllText with ReplaceAll finds `pattern` in `text`: the start of each
// occurrence it replaces, in order.
std::vector<std::size_t> ReferenceOccurrences(const std::string& text, const std::string& pattern,
                                              bool ignore_case, const ReferenceCharset& charset);

// What a pass would change, from a model that carries each byte with where it came from:
// each row's count, and each longest stretch [begin, end) of the text whose bytes are not
// carried through to the result, unless what takes its place is the same bytes.
struct ReferencePreviewResult {
  std::vector<std::size_t> row_counts;
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
};
ReferencePreviewResult ReferencePreview(const std::string& text, const SubstitutionTable& table,
                                        bool ignore_case, PassDirection direction,
                                        const ReferenceCharset& charset);

PassResult ReferenceSubstitutionPass(const std::string& text, const SubstitutionTable& table,
                                     bool ignore_case, PassDirection direction,
                                     const ReferenceCharset& charset);

}  // namespace mutatesto::test
