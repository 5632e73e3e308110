// SPDX-License-Identifier: GPL-3.0-or-later
// File names written so that they can be read back: in a diff's headers, as patch and git
// apply read them, and in the lines told to a person, where no name may drive the terminal.
#pragma once

#include <string>
#include <string_view>

namespace mutatesto::batch {

// `name` as GNU diff writes it in a header: in double quotes when it holds a space, a
// control character (DEL included), a double quote, a backslash or a byte above 0x7F, with
// \a \b \t \n \v \f \r \" \\ for those characters, a three-digit octal escape (\033, \303)
// for other control bytes and every byte above 0x7F, and spaces as they are; else as it
// is. patch and git apply take either form back.
[[nodiscard]] std::string QuotedForPatch(std::string_view name);

// `name` as it is, unless it holds a control character of the character set of the
// process's locale (LC_CTYPE): a byte below 0x20, DEL, or one such as U+009B in UTF-8.
// Then it is in double quotes, the control characters as C escapes (\n, \033; the bytes of
// a multibyte one each in octal), double quotes and backslashes escaped, and everything
// else, spaces, accents and bytes the set does not take among it, as it is.
[[nodiscard]] std::string QuotedForTerminal(std::string_view name);

// `name` as a POSIX shell reads it back as one word, for a command told to a person: as it
// is when it holds only letters, digits and ._-/+,:=@% ; else in single quotes, each single
// quote written '\'' ; and where it holds a control character (as QuotedForTerminal tells
// them), as $'...' with C escapes, which bash, ksh and zsh read, so that it cannot drive the
// terminal either.
[[nodiscard]] std::string QuotedForShell(std::string_view name);

}  // namespace mutatesto::batch
