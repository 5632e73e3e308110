// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV syntax of table files, as spreadsheets export it: records of two fields, with the
// separator decided from the whole table.
#pragma once

#include <string>
#include <string_view>

#include "CharacterSet.h"
#include "SubstitutionPass.h"

namespace mutatesto {

// The rows of `content` read as CSV, as ParseTable (TableFile.h) tells for TableSyntax::Csv;
// `content` has passed CheckTableBytes and lost its byte-order mark. Throws TableError.
[[nodiscard]] SubstitutionTable ParseCsvTable(std::string_view content, const CharacterSet& charset,
                                              const std::string& name);

}  // namespace mutatesto
