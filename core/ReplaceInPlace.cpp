#include "ReplaceInPlace.h"

#include <cstring>
#include <new>

#include "ImageWindowFinder.h"
#include "LargeBuffer.h"
#include "OccurrenceSearch.h"

namespace mutatesto {
namespace {

// Calls `body` with the finder that `search` asks for over `text`.
template <typename Body>
std::size_t WithFinder(std::string_view text, std::string_view needle, const CharacterSet& charset,
                       const SearchIn& search, Body body) {
  if (search.whole_image != nullptr) {
    OccurrenceFinder finder(*search.whole_image, needle, charset);
    return body(finder);
  }
  if (search.upper_case_image) {
    ImageWindowFinder finder(text, needle, charset);
    return body(finder);
  }
  OccurrenceFinder finder(text, needle, charset);
  return body(finder);
}

}  // namespace

SearchIn UpperCaseSearch(std::string_view text, const CharacterSet& charset,
                         std::string& whole_image) {
  SearchIn search;
  search.upper_case_image = true;
  if (charset.HasLeadBytes()) {
    if (whole_image.capacity() < text.size()) ReserveLarge(whole_image, text.size(), text.size());
    whole_image.resize(text.size());
    charset.WriteUpperCaseImage(text, whole_image.data());
    search.whole_image = &whole_image;
  }
  return search;
}

std::size_t CountOccurrences(std::string_view text, std::string_view needle,
                             const CharacterSet& charset, const SearchIn& search, bool all) {
  return WithFinder(text, needle, charset, search, [all](auto& finder) -> std::size_t {
    if (all) return finder.CountAll();
    return finder.Next(0) != kNoOccurrence ? 1 : 0;
  });
}

std::size_t GrowthOf(std::size_t text_size, std::size_t count, std::size_t needle_size,
                     std::size_t replacement_size) {
  if (replacement_size <= needle_size || count == 0) return 0;
  const std::size_t per_occurrence = replacement_size - needle_size;
  const std::size_t room = std::string().max_size() - text_size;
  if (count > room / per_occurrence) throw std::bad_alloc();
  return count * per_occurrence;
}

std::size_t ReplaceInPlace(std::string& text, std::string_view needle, std::string_view replacement,
                           bool all, const CharacterSet& charset, const SearchIn& search,
                           std::size_t known_count) {
  const std::size_t size = text.size();
  const std::size_t needle_size = needle.size();
  const std::size_t replacement_size = replacement.size();
  std::size_t shift = 0;
  if (replacement_size > needle_size) {
    const std::size_t count = known_count != kCountNotKnown
                                  ? known_count
                                  : CountOccurrences(text, needle, charset, search, all);
    if (count == 0) return 0;
    shift = GrowthOf(size, count, needle_size, replacement_size);
    text.resize(size + shift);
    std::memmove(text.data() + shift, text.data(), size);
  }
  // The source bytes stand `shift` bytes further on than where the result goes. Writing
  // never overtakes reading: each write ends before the source byte read next, and the
  // finders read nothing before the point they resume from.
  char* const result = text.data();
  const char* const source = result + shift;
  std::size_t written = 0;
  std::size_t read = 0;
  const std::size_t replaced =
      WithFinder(std::string_view(source, size), needle, charset, search, [&](auto& finder) {
        std::size_t count = 0;
        for (std::size_t found = finder.Next(0); found != kNoOccurrence;
             found = finder.Next(read)) {
          const std::size_t gap = found - read;
          if (result + written != source + read) {
            std::memmove(result + written, source + read, gap);
          }
          written += gap;
          if (replacement_size != 0) {
            std::memcpy(result + written, replacement.data(), replacement_size);
          }
          written += replacement_size;
          read = found + needle_size;
          ++count;
          if (!all) break;
        }
        return count;
      });
  const std::size_t tail = size - read;
  if (result + written != source + read) std::memmove(result + written, source + read, tail);
  text.resize(written + tail);
  return replaced;
}

}  // namespace mutatesto
