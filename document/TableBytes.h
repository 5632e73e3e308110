// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes a table file may hold, checked before its syntax: text in the program's
// character set, without zero bytes, and not UTF-16 or UTF-32.
#pragma once

#include <string>
#include <string_view>

#include "CharacterSet.h"

namespace mutatesto {

// Throws TableError (see TableFile.h) for the first of these in `content`, a table file's
// bytes after any UTF-8 byte-order mark, named `name`:
//  - content that looks like UTF-16 or UTF-32, at line 1 ("looks like UTF-16: save it as
//    UTF-8", or "in the locale's character set" when `charset` is not UTF-8): a UTF-16 or
//    UTF-32 byte-order mark, or, when no mark is there, the first 4 KiB read as 16-bit or
//    32-bit units of either byte order holding a tab, a line end, a comma or a semicolon,
//    no zero unit, and (in 16 bits) at least a third of ASCII units. Looked for only when
//    one of the faults below is there, so a table that is good text never is;
//  - a zero byte ("a zero byte (a table holds only text)");
//  - a byte where no character of `charset` starts (CharacterSet::FirstInvalidByte): "not
//    valid UTF-8 (byte 0xE8): save it as UTF-8", "not valid in the locale's character set
//    (lead byte 0x81 without its second byte)". A single-byte set takes every byte.
// The line is that of the fault's byte, counted from 1 at the start of `content`.
void CheckTableBytes(std::string_view content, const CharacterSet& charset,
                     const std::string& name);

}  // namespace mutatesto
