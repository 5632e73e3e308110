// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchFiles.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace mutatesto::bench {
namespace {

// Moves whole files between disk and memory, either as an owned copy or as a read-only mapping,
// and turns tab-separated text into a substitution table and back. The table functions go through
// the whole-file ones, so a failed open, read or write reaches their callers as nullopt or false.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path) {
  const File file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return std::nullopt;
  const long size = std::ftell(file.get());
  if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return std::nullopt;
  return bytes;
}

MappedFile::MappedFile(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY);
  if (descriptor < 0) return;
  struct stat status {};
  if (fstat(descriptor, &status) == 0) {
    size_ = static_cast<std::size_t>(status.st_size);
    // mmap refuses a length of zero, so an empty file counts as open with no mapping, and data_
    // stays null.
    if (size_ == 0) {
      open_ = true;
    } else {
      void* mapped = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, 0);
      if (mapped != MAP_FAILED) {
        data_ = static_cast<const char*>(mapped);
        open_ = true;
      }
    }
  }
  // The mapping outlives the descriptor, so this closes it whether or not mapping succeeded.
  close(descriptor);
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) munmap(const_cast<char*>(data_), size_);
}

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return false;
  // Buffered bytes may reach the disk only here, so the result of closing counts; release() keeps
  // FileCloser from closing the file a second time.
  return std::fclose(file.release()) == 0;
}

std::optional<SubstitutionTable> ReadTable(const std::string& path) {
  const std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) return std::nullopt;
  SubstitutionTable table;
  std::size_t start = 0;
  while (start < bytes->size()) {
    std::size_t end = bytes->find('\n', start);
    // The last line may lack its LF: "a\tb\nc" gives the rows {a, b} and {c, ""}, while an LF at
    // the very end adds no row.
    if (end == std::string::npos) end = bytes->size();
    const std::string line = bytes->substr(start, end - start);
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) {
      table.push_back({line, ""});
    } else {
      // Only the first tab separates; later ones stay in the replace text.
      table.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    start = end + 1;
  }
  return table;
}

bool WriteTable(const std::string& path, const SubstitutionTable& table) {
  std::string bytes;
  for (const SubstitutionPair& pair : table)
    bytes += pair.FindText + '\t' + pair.ReplaceText + '\n';
  return WriteWholeFile(path, bytes);
}

}  // namespace mutatesto::bench
