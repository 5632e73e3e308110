// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReplaceInPlace.h"

#include <cstring>
#include <new>
#include <span>

#include "ImageWindowFinder.h"
#include "LargeBuffer.h"
#include "OccurrenceBatches.h"
#include "OccurrenceSearch.h"
#include "Utf8Sequence.h"

namespace mutatesto {
namespace {

// Calls `body` with the finder that `search` asks for over `text`.
template <typename Body>
std::size_t WithFinder(std::string_view text, std::string_view needle, const CharacterSet& charset,
                       const SearchIn& search, Body body) {
  if (search.whole_image != nullptr) {
    OccurrenceFinder finder(*search.whole_image, needle, charset, search.set);
    return body(finder);
  }
  if (search.compare == Case::Ignore) {
    ImageWindowFinder finder(text, needle, charset, search.set);
    return body(finder);
  }
  OccurrenceFinder finder(text, needle, charset, search.set);
  return body(finder);
}

}  // namespace

SearchIn UpperCaseSearch(std::string_view text, const CharacterSet& charset, InstructionSet set,
                         std::string& whole_image) {
  SearchIn search;
  search.compare = Case::Ignore;
  search.set = set;
  if (charset.HasLeadBytes()) {
    if (whole_image.capacity() < text.size()) ReserveLarge(whole_image, text.size(), text.size());
    whole_image.resize(text.size());
    charset.WriteUpperCaseImage(text, whole_image.data());
    search.whole_image = &whole_image;
  }
  return search;
}

std::size_t CountOccurrences(std::string_view text, std::string_view needle,
                             const CharacterSet& charset, const SearchIn& search,
                             Occurrences which) {
  return WithFinder(text, needle, charset, search, [which](auto& finder) -> std::size_t {
    if (which == Occurrences::All) return finder.CountAll();
    return finder.Next(0) != kNoOccurrence ? 1 : 0;
  });
}

std::size_t LocateOccurrences(std::string_view text, std::string_view needle,
                              const CharacterSet& charset, const SearchIn& search,
                              Occurrences which, std::size_t limit,
                              std::vector<std::size_t>& positions) {
  positions.clear();
  return WithFinder(text, needle, charset, search, [&](auto& finder) {
    std::size_t count = 0;
    return ForEachBatch(finder, needle.size(), which, [&](std::span<const std::size_t> batch) {
      count += batch.size();
      if (count <= limit) {
        positions.insert(positions.end(), batch.begin(), batch.end());
      } else {
        positions.clear();
      }
    });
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
    std::memmove(bytes + write_end, bytes + after, stretch);
    if (image != nullptr) std::memmove(image + write_end, image + after, stretch);
    write_end -= replacement_size;
    std::memmove(bytes + write_end, replacement.data(), replacement_size);
    if (image != nullptr) {
      std::memmove(image + write_end, in_step->replacement_image.data(), replacement_size);
    }
    read_end = positions[i];
  }
  if (in_step != nullptr && !seams_safe) in_step->still_exact = false;
  return positions.size();
}

// Does the replacing for both forms of ReplaceInPlace. With `in_step` the image is
// searched and edited along with the text, otherwise `search` says where to look.
std::size_t Replace(std::string& text, std::string_view needle, std::string_view replacement,
                    Occurrences which, const CharacterSet& charset, const SearchIn& search,
                    ImageInStep* in_step, const KnownOccurrences& known) {
  const std::size_t size = text.size();
  const std::size_t needle_size = needle.size();
  const std::size_t replacement_size = replacement.size();
  SearchIn counting = search;
  if (in_step != nullptr) counting = SearchIn{Case::Ignore, in_step->image, in_step->set};
  std::size_t shift = 0;
  if (replacement_size > needle_size) {
    if (known.positions != nullptr) {
      return ExpandFromTheEnd(text, *known.positions, needle_size, replacement, charset, in_step);
    }
    const std::size_t count = known.count != kCountNotKnown
                                  ? known.count
                                  : CountOccurrences(text, needle, charset, counting, which);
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
    std::memmove(text_strip.result + written, text_strip.source + read, gap);
    if (in_step != nullptr)
      std::memmove(image_strip.result + written, image_strip.source + read, gap);
  };
  const auto take = [&](std::span<const std::size_t> batch) {
    for (const std::size_t at : batch) {
      move_gap(at - read);
      written += at - read;
      std::memmove(text_strip.result + written, replacement.data(), replacement_size);
      if (in_step != nullptr) {
        std::memmove(image_strip.result + written, in_step->replacement_image.data(),
                     replacement_size);
      }
      written += replacement_size;
      read = at + needle_size;
      if (in_step != nullptr && !BackEdgeSafe(charset, source_text, read)) seams_safe = false;
    }
  };
  std::size_t replaced = 0;
  if (known.positions != nullptr) {
    // Nothing shifted: the positions found in the text are where the source bytes stand.
    take(*known.positions);
    replaced = known.positions->size();
  } else {
    const std::string_view haystack = in_step != nullptr
                                          ? std::string_view(image_strip.source, size)
                                          : std::string_view(text_strip.source, size);
    const SearchIn finding =
        in_step != nullptr ? SearchIn{Case::Exact, nullptr, in_step->set} : search;
    replaced = WithFinder(haystack, needle, charset, finding, [&](auto& finder) {
      return ForEachBatch(finder, needle_size, which, take);
    });
  }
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
                           Occurrences which, const CharacterSet& charset, const SearchIn& search,
                           const KnownOccurrences& known) {
  return Replace(text, needle, replacement, which, charset, search, nullptr, known);
}

std::size_t ReplaceInPlace(std::string& text, std::string_view needle, std::string_view replacement,
                           const CharacterSet& charset, ImageInStep& in_step,
                           const KnownOccurrences& known) {
  return Replace(text, needle, replacement, Occurrences::All, charset, SearchIn{}, &in_step, known);
}

}  // namespace mutatesto
