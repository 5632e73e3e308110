// SPDX-License-Identifier: GPL-3.0-or-later
// The guard over a file that a killed write in place left part new and part old, its old
// bytes in a recovery copy: no read for a run and no save takes it, under any name it has,
// until the copy is gone (Linux).
#pragma once

#include <string>

#include "FileAt.h"

namespace mutatesto {

// The extended attribute that marks a file while it is written in place. Its value names
// the recovery copy: the inode of the copy's folder (on the file's own file system), a line
// end, and the copy's whole path, or its name alone where the folder's path cannot be told.
// The inode tells whether a name of the file is in the copy's folder; the path finds the
// copy from a name elsewhere, once the folder there is found to have that inode.
inline constexpr char kRecoveryMark[] = "user.mutatesto.recovery";

// Throws FileError (Recovery, EEXIST, with the copy's name as recovery_copy()) when the file
// reached as `file`, open as `descriptor` (-1 for a file that is not there, or whose mark
// was read already under the same lock: then only the name beside it), may be part new
// and part old after a write in place was killed: a recovery copy lies beside the name
// (RecoveryName), or the file carries the mark of a save whose copy is still there, or
// whose copy cannot be looked for (its folder is no longer where the mark says, or cannot
// be entered), or a mark that names no copy (then without a copy to name, the reason
// saying how to take the mark away). Returns true when the file carries a mark whose copy
// is gone (put back and removed, or dropped): the next save removes it
// (RemoveInterruptedSaveMark); a read leaves it. A mark this process may not read is not
// seen. Changes nothing.
bool RefuseInterruptedSave(const FileAt& file, int descriptor);

// Marks the file open as `descriptor`, reached as `file`, as written in place while its old
// bytes are in `copy`, a name in the folder of `file`: from now on RefuseInterruptedSave
// refuses every name of it while that copy is there. False where the file system takes no
// user.* attribute, or not one this long (errno tells): then only the name beside the copy
// is refused.
bool MarkInterruptedSave(int descriptor, const FileAt& file, const std::string& copy);

// Takes the mark away from the file open as `descriptor`, where it has one.
void RemoveInterruptedSaveMark(int descriptor);

}  // namespace mutatesto
