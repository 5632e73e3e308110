// SPDX-License-Identifier: GPL-3.0-or-later
// The four states of the main window: which commands it offers.
#pragma once

namespace mutatesto {

// What each state enables; the grid can be edited in the FileLoaded states only.
//   state                Memo  Salva  Cancella  IgnoraMaiuscole  Ok   Annulla
//   NoFile               off   off    off       off              off  off
//   NoFileMemoOn         on    off    off       off              off  off
//   FileLoaded           on    on     on        on               on   off
//   FileLoadedReverseOn  on    on     on        on               on   on
// NoFile is the start; an open that fails there leads to NoFileMemoOn, where the memo can
// be typed into but nothing run, saved or cleared. The window keeps no state variable: the
// state is what its controls show.
enum class WindowState { NoFile, NoFileMemoOn, FileLoaded, FileLoadedReverseOn };

}  // namespace mutatesto
