// SPDX-License-Identifier: GPL-3.0-or-later
// Reserving storage for large texts so that filling it is cheap.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mutatesto {

// Gives `buffer` room for `capacity` bytes (its contents are unchanged) and, for a large
// buffer on Linux, asks the kernel to back it with huge pages and to map its first
// `about_to_fill` bytes at once. Fresh memory otherwise arrives one 4 KiB page fault at a
// time, which on some machines costs far more than the copying that follows. The advice is
// only a hint: where the kernel declines it nothing changes.
void ReserveLarge(std::string& buffer, std::size_t capacity, std::size_t about_to_fill);

// The same advice for storage of `capacity` bytes at `data` reserved otherwise (a vector's),
// of which the first `about_to_fill` bytes are about to be written.
void AdviseLarge(void* data, std::size_t capacity, std::size_t about_to_fill);

// A copy of `text` in storage reserved as above.
[[nodiscard]] std::string CopyOf(std::string_view text);

}  // namespace mutatesto
