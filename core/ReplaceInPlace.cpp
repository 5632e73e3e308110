#include "ReplaceInPlace.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "ImageWindowFinder.h"
#include "LargeBuffer.h"
#include "OccurrenceSearch.h"
#include "Utf8Sequence.h"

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

// memmove for the short stretches between matches close together, without the call:
// each pair of loads comes before its stores, so it is right for overlapping ranges too.
inline void MoveBytes(char* to, const char* from, std::size_t size) {
  if (size >= 8 && size <= 16) {
    std::uint64_t head;
    std::uint64_t tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + size - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + size - 8, &tail, 8);
  } else if (size >= 4 && size < 8) {
    std::uint32_t head;
    std::uint32_t tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + size - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + size - 4, &tail, 4);
  } else if (size < 4) {
    if (size == 0) return;
    const char first = from[0];
    const char middle = from[size / 2];
    const char last = from[size - 1];
    to[0] = first;
    to[size / 2] = middle;
    to[size - 1] = last;
  } else {
    std::memmove(to, from, size);
  }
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

std::size_t LocateOccurrences(std::string_view text, std::string_view needle,
                              const CharacterSet& charset, const SearchIn& search, bool all,
                              std::size_t limit, std::vector<std::size_t>& positions) {
  positions.clear();
  return WithFinder(text, needle, charset, search, [&](auto& finder) -> std::size_t {
    constexpr std::size_t kBatch = 256;
    std::size_t batch[kBatch];
    std::size_t count = 0;
    std::size_t from = 0;
    for (;;) {
      const std::size_t found = finder.NextBatch(from, batch, all ? kBatch : 1);
      if (count + found <= limit) {
        positions.insert(positions.end(), batch, batch + found);
      } else {
        positions.clear();
      }
      count += found;
      if (found < kBatch || !all) return count;
      from = batch[found - 1] + needle.size();
    }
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

namespace {

// One buffer being edited in place: where the result goes and where its source bytes stand.
struct Strip {
  char* result;
  const char* source;
};

// Grows `buffer` by `shift` bytes and moves its `size` bytes to the end.
Strip ShiftToEnd(std::string& buffer, std::size_t size, std::size_t shift) {
  if (shift != 0) {
    buffer.resize(size + shift);
    std::memmove(buffer.data() + shift, buffer.data(), size);
  }
  return {buffer.data(), buffer.data() + shift};
}

// A character could run from the bytes before an occurrence into a replacement that starts
// with a continuation byte. (Into the occurrence itself it cannot: the search passes over
// such candidates, and one that began before the last occurrence's end is caught at that
// end, where the byte behind an occurrence is checked.)
bool FrontEdgesSafe(const CharacterSet& charset, std::string_view replacement) {
  return charset.kind() != CharacterSet::Kind::Utf8 || replacement.empty() ||
         !utf8::IsContinuation(static_cast<unsigned char>(replacement[0]));
}

bool BackEdgeSafe(const CharacterSet& charset, std::string_view text, std::size_t after) {
  return charset.kind() != CharacterSet::Kind::Utf8 || after >= text.size() ||
         !utf8::IsContinuation(static_cast<unsigned char>(text[after]));
}

// Puts a longer replacement in at the given positions, working back from the end of the
// grown storage: each stretch after an occurrence moves once, straight to its place.
std::size_t ExpandFromTheEnd(std::string& text, const std::vector<std::size_t>& positions,
                             std::size_t needle_size, std::string_view replacement,
                             const CharacterSet& charset, ImageInStep* in_step) {
  if (positions.empty()) return 0;
  const std::size_t size = text.size();
  const std::size_t replacement_size = replacement.size();
  const std::size_t grown = size + GrowthOf(size, positions.size(), needle_size, replacement_size);
  text.resize(grown);
  char* const bytes = text.data();
  char* image = nullptr;
  if (in_step != nullptr) {
    in_step->image->resize(grown);
    image = in_step->image->data();
  }
  bool seams_safe = FrontEdgesSafe(charset, replacement);
  std::size_t read_end = size;
  std::size_t write_end = grown;
  for (std::size_t i = positions.size(); i-- > 0;) {
    const std::size_t after = positions[i] + needle_size;
    // Nothing written so far reaches down to `after`: the byte there is still the text's.
    if (in_step != nullptr && !BackEdgeSafe(charset, std::string_view(bytes, size), after)) {
      seams_safe = false;
    }
    const std::size_t stretch = read_end - after;
    write_end -= stretch;
    MoveBytes(bytes + write_end, bytes + after, stretch);
    if (image != nullptr) MoveBytes(image + write_end, image + after, stretch);
    write_end -= replacement_size;
    MoveBytes(bytes + write_end, replacement.data(), replacement_size);
    if (image != nullptr) {
      MoveBytes(image + write_end, in_step->replacement_image.data(), replacement_size);
    }
    read_end = positions[i];
  }
  if (in_step != nullptr && !seams_safe) in_step->still_exact = false;
  return positions.size();
}

// Does the replacing for both forms of ReplaceInPlace. With `in_step` the image is
// searched and edited along with the text, otherwise `search` says where to look.
std::size_t Replace(std::string& text, std::string_view needle, std::string_view replacement,
                    bool all, const CharacterSet& charset, const SearchIn& search,
                    ImageInStep* in_step, const Occurrences& known) {
  const std::size_t size = text.size();
  const std::size_t needle_size = needle.size();
  const std::size_t replacement_size = replacement.size();
  SearchIn counting = search;
  if (in_step != nullptr) counting = SearchIn{true, in_step->image};
  std::size_t shift = 0;
  if (replacement_size > needle_size) {
    if (known.positions != nullptr) {
      return ExpandFromTheEnd(text, *known.positions, needle_size, replacement, charset, in_step);
    }
    const std::size_t count = known.count != kCountNotKnown
                                  ? known.count
                                  : CountOccurrences(text, needle, charset, counting, all);
    if (count == 0) return 0;
    shift = GrowthOf(size, count, needle_size, replacement_size);
  }
  // The source bytes stand `shift` bytes further on than where the result goes. Writing
  // never overtakes reading: each write ends before the source byte read next, and the
  // finders read nothing before the point they resume from.
  const Strip text_strip = ShiftToEnd(text, size, shift);
  Strip image_strip{nullptr, nullptr};
  bool seams_safe = true;
  if (in_step != nullptr) {
    image_strip = ShiftToEnd(*in_step->image, size, shift);
    seams_safe = FrontEdgesSafe(charset, replacement);
  }
  const std::string_view source_text(text_strip.source, size);
  std::size_t written = 0;
  std::size_t read = 0;
  const auto move_gap = [&](std::size_t gap) {
    if (text_strip.result + written == text_strip.source + read) return;
    MoveBytes(text_strip.result + written, text_strip.source + read, gap);
    if (in_step != nullptr) MoveBytes(image_strip.result + written, image_strip.source + read, gap);
  };
  const std::string_view haystack = in_step != nullptr ? std::string_view(image_strip.source, size)
                                                       : std::string_view(text_strip.source, size);
  const SearchIn finding = in_step != nullptr ? SearchIn{} : search;
  const std::size_t replaced = WithFinder(haystack, needle, charset, finding, [&](auto& finder) {
    // Found in batches, so that matches close together cost no call each.
    constexpr std::size_t kBatch = 256;
    std::size_t batch[kBatch];
    std::size_t count = 0;
    for (;;) {
      const std::size_t found = finder.NextBatch(read, batch, all ? kBatch : 1);
      for (std::size_t i = 0; i < found; ++i) {
        move_gap(batch[i] - read);
        written += batch[i] - read;
        MoveBytes(text_strip.result + written, replacement.data(), replacement_size);
        if (in_step != nullptr) {
          MoveBytes(image_strip.result + written, in_step->replacement_image.data(),
                    replacement_size);
        }
        written += replacement_size;
        read = batch[i] + needle_size;
        if (in_step != nullptr && !BackEdgeSafe(charset, source_text, read)) seams_safe = false;
      }
      count += found;
      if (found < kBatch || !all) return count;
    }
  });
  move_gap(size - read);
  written += size - read;
  text.resize(written);
  if (in_step != nullptr) {
    in_step->image->resize(written);
    if (replaced != 0 && !seams_safe) in_step->still_exact = false;
  }
  return replaced;
}

}  // namespace

std::size_t ReplaceInPlace(std::string& text, std::string_view needle, std::string_view replacement,
                           bool all, const CharacterSet& charset, const SearchIn& search,
                           const Occurrences& known) {
  return Replace(text, needle, replacement, all, charset, search, nullptr, known);
}

std::size_t ReplaceInPlace(std::string& text, std::string_view needle, std::string_view replacement,
                           const CharacterSet& charset, ImageInStep& in_step,
                           const Occurrences& known) {
  return Replace(text, needle, replacement, true, charset, SearchIn{}, &in_step, known);
}

}  // namespace mutatesto
