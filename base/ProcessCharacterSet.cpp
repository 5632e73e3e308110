// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessCharacterSet.h"

#include <clocale>
#include <optional>
#include <string>
#include <utility>

namespace mutatesto {

namespace {

// The set of the process's LC_CTYPE; UTF-8 when that locale cannot be opened.
CharacterSet FromProcessLocale() {
  const char* name = std::setlocale(LC_CTYPE, nullptr);
  // Copied: the next setlocale call may overwrite the buffer behind `name`.
  const std::string locale_name = name != nullptr ? name : "C";
  std::optional<CharacterSet> set = CharacterSet::FromLocale(locale_name.c_str());
  return set ? *std::move(set) : CharacterSet::Utf8();
}

std::optional<CharacterSet>& Slot() {
  static std::optional<CharacterSet> set;
  return set;
}

}  // namespace

const CharacterSet& ProcessCharacterSet() {
  std::optional<CharacterSet>& set = Slot();
  if (!set) set = FromProcessLocale();
  return *set;
}

void RenewProcessCharacterSet() { Slot() = FromProcessLocale(); }

void SetProcessCharacterSet(CharacterSet set) { Slot() = std::move(set); }

bool ProcessTextIsUtf8() { return ProcessCharacterSet().kind() == CharacterSet::Kind::Utf8; }

}  // namespace mutatesto
