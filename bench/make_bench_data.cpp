// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the benchmark material into a folder: text.txt (the Italian-like text),
// table.tsv (ten rows), table_10000.tsv (the same ten among ten thousand) and
// one_letter.tsv (one single-letter row).
//   make_bench_data <folder> [mebibytes = 100]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchFiles.h"
#include "ItalianText.h"

int main(int argc, char** argv) {
  using namespace mutatesto::bench;
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s <folder> [mebibytes]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const std::size_t mebibytes = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 100;
  const bool written = WriteWholeFile(folder + "/text.txt", MakeItalianText(mebibytes << 20)) &&
                       WriteTable(folder + "/table.tsv", TenRowTable()) &&
                       WriteTable(folder + "/table_10000.tsv", TenThousandRowTable()) &&
                       WriteTable(folder + "/one_letter.tsv", OneLetterTable());
  if (!written) {
    std::fprintf(stderr, "%s: cannot write into %s\n", argv[0], folder.c_str());
    return 1;
  }
  return 0;
}
