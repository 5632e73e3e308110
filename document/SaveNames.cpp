// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveNames.h"

#include <climits>
#include <cstdio>
#include <functional>

namespace mutatesto {
namespace {

// ".NAME<suffix>" in the folder of `file`. A name too long for the file system keeps its
// start and gets a hash of the whole name, so that two long names still differ.
std::string HiddenNameBeside(const std::string& file, const std::string& suffix) {
  const std::size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : file.substr(0, slash + 1);
  std::string name = file.substr(slash == std::string::npos ? 0 : slash + 1);
  const std::size_t room = NAME_MAX - 1 - suffix.size();
  if (name.size() > room) {
    char hash[20];
    std::snprintf(hash, sizeof hash, "~%016zx", std::hash<std::string>{}(name));
    name = name.substr(0, room - 17) + hash;
  }
  return folder + "." + name + suffix;
}

}  // namespace

std::string StagedName(const std::string& file) {
  return HiddenNameBeside(file, ".mutatesto-staged");
}

std::string RecoveryName(const std::string& file) {
  return HiddenNameBeside(file, ".mutatesto-recovery");
}

}  // namespace mutatesto
