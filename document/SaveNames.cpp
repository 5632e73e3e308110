// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveNames.h"

#include <climits>
#include <cstdio>
#include <functional>
#include <utility>

namespace mutatesto {
namespace {

constexpr std::string_view kStagedEnding = ".mutatesto-staged";
constexpr std::string_view kRecoveryEnding = ".mutatesto-recovery";
// "~" and 16 hexadecimal digits.
constexpr std::size_t kHashLength = 17;

// What is left of a name that ends in `ending` before it, when it needs cutting.
std::size_t Room(std::string_view ending) { return NAME_MAX - 1 - ending.size(); }

// ".NAME<ending>" in the folder of `file`. A name too long for the file system keeps its
// start and gets a hash of the whole name, so that two long names still differ.
std::string HiddenNameBeside(const std::string& file, std::string_view ending) {
  const std::size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : file.substr(0, slash + 1);
  std::string name = file.substr(slash == std::string::npos ? 0 : slash + 1);
  const std::size_t room = Room(ending);
  if (name.size() > room) {
    char hash[20];
    std::snprintf(hash, sizeof hash, "~%016zx", std::hash<std::string>{}(name));
    name = name.substr(0, room - kHashLength) + hash;
  }
  return folder + "." + name + std::string(ending);
}

bool IsHash(std::string_view text) {
  if (text.size() != kHashLength || text[0] != '~') return false;
  for (const char c : text.substr(1)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The file's name inside ".NAME<ending>", when `name` has that form.
bool ReadBeside(std::string_view name, std::string_view ending, SaveName& read) {
  if (name.size() <= 1 + ending.size() || name[0] != '.' || !name.ends_with(ending)) {
    return false;
  }
  std::string_view file = name.substr(1, name.size() - 1 - ending.size());
  read.cut = file.size() == Room(ending) && IsHash(file.substr(file.size() - kHashLength));
  if (read.cut) file.remove_suffix(kHashLength);
  read.file = std::string(file);
  return true;
}

}  // namespace

std::string StagedName(const std::string& file) { return HiddenNameBeside(file, kStagedEnding); }

std::string RecoveryName(const std::string& file) {
  return HiddenNameBeside(file, kRecoveryEnding);
}

std::string StagedRecoveryName(const std::string& file) { return StagedName(RecoveryName(file)); }

SaveName ReadSaveName(std::string_view name) {
  SaveName read;
  if (ReadBeside(name, kStagedEnding, read)) {
    read.kind = SaveName::Kind::Staged;
    // The staged name of a recovery copy belongs to the copy's file.
    if (SaveName copy; !read.cut && ReadBeside(read.file, kRecoveryEnding, copy)) {
      read.file = std::move(copy.file);
      read.cut = copy.cut;
    }
  } else if (ReadBeside(name, kRecoveryEnding, read)) {
    read.kind = SaveName::Kind::Recovery;
  }
  return read;
}

}  // namespace mutatesto
