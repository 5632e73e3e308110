// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file reading and writing and tab-separated tables, for the benchmark tools.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "SubstitutionPass.h"

namespace mutatesto::bench {

[[nodiscard]] std::optional<std::string> ReadWholeFile(const std::string& path);

// A file mapped read-only into memory: a cached file is there at once, where reading it
// would first have to fault in fresh memory for the copy.
class MappedFile final {
 public:
  explicit MappedFile(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  [[nodiscard]] bool IsOpen() const { return open_; }
  [[nodiscard]] std::string_view Bytes() const { return {data_, size_}; }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  bool open_ = false;
};
[[nodiscard]] bool WriteWholeFile(const std::string& path, std::string_view bytes);

// One row per line, find text and replace text separated by a tab; a line without a tab
// is a row with an empty replace text.
[[nodiscard]] std::optional<SubstitutionTable> ReadTable(const std::string& path);
[[nodiscard]] bool WriteTable(const std::string& path, const SubstitutionTable& table);

}  // namespace mutatesto::bench
