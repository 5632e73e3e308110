// SPDX-License-Identifier: GPL-3.0-or-later
// Backing the program's large text buffers with huge pages, by one restart at start-up.
#pragma once

namespace mutatesto {

// A 100 MB text fills 25,000 fresh 4 KiB pages each time it is read or copied into the
// memo, and on a virtual machine every first touch of a page is costly. glibc backs its
// large blocks with transparent huge pages when its tunable glibc.malloc.hugetlb is set,
// and reads tunables only at start: so the program starts itself once more with the
// tunable added to GLIBC_TUNABLES. Nothing happens when the tunable is set already, under
// a debugger, or when the restart fails.
// Call first thing in main, before any thread or window exists.
void RestartWithLargePages(char* argv[]);

// In the restarted program: gives GLIBC_TUNABLES back the value it had before the restart,
// so that programs started from here do not inherit the tunable. Does nothing otherwise.
void ForgetLargePagesRestart();

}  // namespace mutatesto
