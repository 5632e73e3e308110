// SPDX-License-Identifier: GPL-3.0-or-later
#include "LargeBuffer.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace mutatesto {
namespace {

// Below this the advice is not worth a system call.
constexpr std::size_t kLargeBuffer = 8u << 20;

#if defined(__linux__)
#if !defined(MADV_POPULATE_WRITE)
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels reject it, which is harmless
#endif

// The whole pages inside [begin, begin + size).
bool InnerPages(const char* begin, std::size_t size, std::uintptr_t& first, std::size_t& length) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(begin);
  // Rounds the start up and the end down, which relies on the page size being a power of two: with
  // 4096-byte pages, begin 5000 and size 10000 give first 8192, end 12288 and length 4096.
  first = (start + page - 1) & ~(page - 1);
  const std::uintptr_t end = (start + size) & ~(page - 1);
  // With no whole page inside, the unsigned subtraction below could wrap; `length` then keeps the
  // caller's value.
  if (end <= first) return false;
  length = end - first;
  return true;
}
#endif

}  // namespace

void AdviseLarge(void* data, std::size_t capacity, std::size_t about_to_fill) {
#if defined(__linux__)
  if (capacity < kLargeBuffer) return;
  const char* begin = static_cast<const char*>(data);
  std::uintptr_t first = 0;
  std::size_t length = 0;
  if (InnerPages(begin, capacity, first, length)) {
    // Comes before the populating below, so that the pages mapped there can already be huge ones.
    madvise(reinterpret_cast<void*>(first), length, MADV_HUGEPAGE);
  }
  if (InnerPages(begin, about_to_fill, first, length)) {
    madvise(reinterpret_cast<void*>(first), length, MADV_POPULATE_WRITE);
  }
#else
  (void)data;
  (void)capacity;
  (void)about_to_fill;
#endif
}

void ReserveLarge(std::string& buffer, std::size_t capacity, std::size_t about_to_fill) {
  // Compared before reserve, which may change the capacity; storage that is kept gets no new
  // advice.
  const bool fresh = capacity > buffer.capacity();
  buffer.reserve(capacity);
  if (fresh) AdviseLarge(buffer.data(), buffer.capacity(), about_to_fill);
}

std::string CopyOf(std::string_view text) {
  std::string copy;
  ReserveLarge(copy, text.size(), text.size());
  // Fits the reserved capacity, so the advised storage is filled and not reallocated.
  copy.assign(text);
  return copy;
}

}  // namespace mutatesto
