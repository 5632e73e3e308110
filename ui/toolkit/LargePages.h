// Backing the program's large text buffers with huge pages.
#pragma once

namespace mutatesto {

// A 100 MB text fills 25,000 fresh 4 KiB pages each time it is read, passed or copied into
// the memo, and on a virtual machine every first touch of a page is costly. glibc backs
// its large blocks with transparent huge pages when its tunable glibc.malloc.hugetlb is
// set, and reads tunables only at start: so the program starts itself once more with the
// tunable added. Returns (doing nothing) when it is already set or the restart fails.
// Call first thing in main, before any thread or window exists.
void RestartWithLargePages(char* argv[]);

}  // namespace mutatesto
