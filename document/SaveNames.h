// SPDX-License-Identifier: GPL-3.0-or-later
// The names a save gives files beside the one it replaces, and telling them back.
#pragma once

#include <string>
#include <string_view>

namespace mutatesto {

// ".NAME.mutatesto-staged" beside `file`: the name the new content takes for the instant
// before the rename. One such name a file: two saves of one file never run at once, since
// each holds the file's exclusive lock.
[[nodiscard]] std::string StagedName(const std::string& file);

// ".NAME.mutatesto-recovery" beside `file`: the copy of the old bytes kept while a file is
// written in place.
[[nodiscard]] std::string RecoveryName(const std::string& file);

// The staged name of the recovery copy of `file` (StagedName of its RecoveryName): the name
// the copy is filled under where it cannot be made unnamed, until it is whole and renamed to
// its own. A killed save may leave it; it is no recovery copy, and the next save of the same
// file removes it.
[[nodiscard]] std::string StagedRecoveryName(const std::string& file);

// What a name that StagedName, RecoveryName or StagedRecoveryName gives is: whose, and of which
// kind.
struct SaveName {
  enum class Kind { None, Staged, Recovery };
  Kind kind = Kind::None;  // None: a name neither gives
  // The name of the file it belongs to; where that name was too long to keep whole
  // (`cut`), its start.
  std::string file;
  bool cut = false;
};

// Whether `name`, one entry of a folder (no slash), has the form StagedName, RecoveryName or
// StagedRecoveryName (Staged, the file's own name when it was not cut) gives some file's
// name, and whose. A name of the cut form (as long as a name may be, with
// "~" and 16 hexadecimal digits before its ending) is taken as cut, though a file's own
// name that long may end so too.
[[nodiscard]] SaveName ReadSaveName(std::string_view name);

}  // namespace mutatesto
