// SPDX-License-Identifier: GPL-3.0-or-later
// Flushing a folder's names to the disk, one flush shared by the saves that wait for it.
#pragma once

namespace mutatesto {

// Flushes the folder open as `folder` (which may be open only to name files in it): returns
// once a flush of that folder that began after this call has ended, so that every name
// made, renamed or removed in it before the call is on the disk. Calls for the same folder
// from other threads meanwhile share one flush: while one runs, the next waits and then
// serves all those that came during it. False when the flush that served the call failed,
// errno telling why. A file system that cannot flush a folder (EINVAL) counts as flushed.
bool FlushFolder(int folder);

}  // namespace mutatesto
