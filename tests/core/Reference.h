// SPDX-License-Identifier: GPL-3.0-or-later
// A deliberately plain model of the replacement rules, for differential tests: byte loops
// that follow the rules step by step, with no attempt at speed.
#pragma once

#include <array>
#include <functional>
#include <string>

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

PassResult ReferenceSubstitutionPass(const std::string& text, const SubstitutionTable& table,
                                     bool ignore_case, PassDirection direction,
                                     const ReferenceCharset& charset);

}  // namespace mutatesto::test
