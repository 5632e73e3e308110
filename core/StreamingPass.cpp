// SPDX-License-Identifier: GPL-3.0-or-later
#include "StreamingPass.h"

#include <algorithm>
#include <span>

#include "CompiledRows.h"
#include "OccurrenceBatches.h"
#include "OccurrenceSearch.h"
#include "RowFilter.h"
#include "Utf8Sequence.h"

namespace mutatesto {
namespace {

// A candidate is settled once the needle and the three bytes around its start that tell
// whether it begins inside a UTF-8 sequence are all there.
constexpr std::size_t kCharacterReach = 4;

// How many lead bytes stand right before `at` in `bytes`, back to `from` at most.
std::size_t LeadBytesBefore(std::string_view bytes, std::size_t at, std::size_t from,
                            const CharacterSet& charset) {
  std::size_t count = 0;
  while (at > from && charset.IsLeadByte(static_cast<unsigned char>(bytes[at - 1]))) {
    --at;
    ++count;
  }
  return count;
}

// How much of `bytes`, which begin where a character of the text begins and which more of
// the text follows, has an upper-case image that no later byte changes: all but a last
// character that may still run on past them.
std::size_t SettledImage(std::string_view bytes, const CharacterSet& charset) {
  if (bytes.empty()) return 0;
  if (charset.kind() == CharacterSet::Kind::Utf8) {
    // No character runs across a byte that is no continuation byte, nor across the last of
    // four continuation bytes in a row.
    const std::size_t last = bytes.size() - 1;
    if (static_cast<unsigned char>(bytes[last]) < 0x80) return bytes.size();
    for (std::size_t back = 0; back <= 3 && back <= last; ++back) {
      if (!utf8::IsContinuation(static_cast<unsigned char>(bytes[last - back]))) {
        return last - back;
      }
    }
    return last;
  }
  if (!charset.HasLeadBytes()) return bytes.size();
  // A character begins behind every byte that is no lead byte, and lead bytes pair from
  // there: after an odd run of them the last one waits for its second byte.
  return bytes.size() - LeadBytesBefore(bytes, bytes.size(), 0, charset) % 2;
}

}  // namespace

bool StreamingPass::CanStream(const CharacterSet& charset) { return !charset.HasLeadBytes(); }

bool StreamingPass::CanStream(const CompiledTable& table) {
  return CanStream(table.Charset()) || NeverFiltered(table.rows().filter_use, table.Table().size());
}

StreamingPass::StreamingPass(const CompiledTable& table, std::size_t text_size)
    : StreamingPass(table, 0, table.Table().size(), text_size) {}

StreamingPass::StreamingPass(const CompiledTable& table, std::size_t begin, std::size_t end,
                             std::size_t text_size)
    : table_(table),
      charset_(table_.Charset()),
      match_(table_.Match()),
      begin_(begin),
      end_(end),
      row_counts_(end - begin, 0) {
  // Only a table that CanStream(charset) is ever filtered here.
  if (const RowScan* scan = table_.rows().ScanOf(begin, end, text_size)) {
    filter_ = std::make_unique<RowFilter>(*scan, match_ == Case::Ignore ? &charset_ : nullptr);
    // A first occurrence then starts at least three bytes into what a row switched on
    // sees first: the bytes a UTF-8 candidate looks back at. (Ignoring case, the image of
    // the text as it comes lacks up to four bytes at its end, and the filter's reach has
    // room for them.)
    hold_ = filter_->Reach() + kCharacterReach;
    return;
  }
  for (std::size_t row = begin; row < end; ++row) {
    if (!table_.rows().Needle(row).empty()) rows_.push_back(RowAt(row));
  }
}

StreamingPass::Row StreamingPass::RowAt(std::size_t table_row) const {
  const CompiledTable::Rows& rows = table_.rows();
  Row row;
  row.table_row = table_row;
  row.find = rows.Sought(table_row);
  row.replace = rows.Replacement(table_row);
  if (match_ == Case::Ignore && !charset_.HasLeadBytes()) {
    row.replace_image = charset_.UpperCaseImage(row.replace);
    row.hands_image = true;
    row.replace_runs_on = charset_.kind() == CharacterSet::Kind::Utf8 && !row.replace.empty() &&
                          utf8::IsContinuation(static_cast<unsigned char>(row.replace[0]));
  }
  return row;
}

StreamingPass::~StreamingPass() = default;

void StreamingPass::Feed(std::string_view bytes, std::string& result) {
  Run(bytes, TextEnd::Ahead, result);
}

void StreamingPass::Finish(std::string& result) { Run({}, TextEnd::Reached, result); }

std::size_t StreamingPass::HeldCapacity() const {
  // The images are kept only ignoring case.
  const bool images = match_ == Case::Ignore;
  std::size_t sum = entrance_.capacity() + (images ? entrance_image_.capacity() : 0);
  for (const Row& row : rows_) {
    sum += row.held.capacity() + row.held_image.capacity() + row.output_held.capacity() +
           (images ? row.output_held_image.capacity() : 0);
  }
  return sum;
}

void StreamingPass::Run(std::string_view bytes, TextEnd text_end, std::string& result) {
  if (filter_) return RunFiltered(bytes, text_end, result);
  if (rows_.empty()) {
    result.append(bytes);
    return;
  }
  std::string_view input = bytes;
  std::optional<std::string_view> input_image;  // ignoring case, when handed over
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const bool last = i + 1 == rows_.size();
    std::string& out = last ? result : between_[i % 2];
    std::string* out_image = !last && rows_[i].hands_image ? &between_images_[i % 2] : nullptr;
    if (!last) out.clear();
    if (out_image != nullptr) out_image->clear();
    const bool exact = RunRow(rows_[i], input, input_image, text_end, out, out_image);
    input = out;
    input_image.reset();
    if (exact) input_image = *out_image;
  }
}

void StreamingPass::RunFiltered(std::string_view bytes, TextEnd text_end, std::string& result) {
  // What comes in is looked at for every row's find text before any row sees it: ignoring
  // case, its image as far as it is settled.
  std::string& entered = between_[0];
  entered.assign(entrance_);
  entered.append(bytes);
  const std::size_t size = entered.size();
  // Cut where a character begins, so that a row switched on next time makes the right image
  // of what it sees first.
  const std::size_t passed =
      text_end == TextEnd::Reached ? size : KeepFrom(entered, 0, size - std::min(size, hold_));
  // Ignoring case, each row is handed the image of what it gets while that image is exact.
  std::optional<std::string_view> input_image;
  if (match_ == Case::Ignore) {
    std::string& image = between_images_[0];
    SettledImageOf(entrance_image_, entered, text_end, image);
    filter_->MarkIn(image);
    // The settled image reaches at least as far as what is passed on.
    entrance_image_.assign(image, std::min(passed, image.size()));
    if (image.size() >= passed) {
      image.resize(passed);
      input_image = image;
    }
  } else {
    filter_->MarkIn(entered);
  }
  entrance_.assign(entered, passed);
  entered.resize(passed);
  std::string_view input = entered;
  std::size_t next = 1;
  std::size_t running = 0;  // the next row of rows_ to come
  for (std::size_t table_row = begin_; table_row < end_; ++table_row) {
    if (running == rows_.size() || rows_[running].table_row != table_row) {
      // A row not run yet starts once its find text may occur. (An empty one never does.)
      if (!filter_->MayOccur(table_row - begin_)) continue;
      rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(running), RowAt(table_row));
    }
    Row& row = rows_[running++];
    std::string& out = between_[next];  // the other buffers than the input's
    std::string* out_image = match_ == Case::Ignore ? &between_images_[next] : nullptr;
    next ^= 1;
    out.assign(row.output_held);
    const std::size_t held_before = out.size();
    // Where the image of `out` is exact from: the image of the bytes held from before is
    // exact when it was made so, or once made again (they begin and end where a character
    // does, or where the rest of the output before would have told it inexact).
    std::size_t exact_from = 0;
    if (out_image != nullptr) {
      if (row.output_held_image_exact) {
        out_image->assign(row.output_held_image);
      } else {
        out_image->resize(held_before);
        charset_.WriteUpperCaseImage(row.output_held, out_image->data());
        exact_from = held_before;
      }
    }
    changes_.clear();
    const bool exact = RunRow(row, input, input_image, text_end, out, out_image, &changes_);
    if (out_image != nullptr && !exact) exact_from = out.size() + 1;
    const std::size_t passed = PassOn(row, out, held_before, changes_, text_end);
    input = std::string_view(out).substr(0, passed);
    input_image.reset();
    if (out_image != nullptr) {
      row.output_held_image.assign(*out_image, passed);
      row.output_held_image_exact = passed >= exact_from;
      out_image->resize(passed);
      if (exact_from == 0) input_image = *out_image;
    }
  }
  result.append(input);
}

std::size_t StreamingPass::PassOn(Row& row, std::string& out, std::size_t held_before,
                                  const std::vector<std::size_t>& changes, TextEnd text_end) {
  const std::size_t reach = filter_->Reach();
  if (row.look_behind_output_held) {
    // A change near the end of the output before: an occurrence around it may reach in
    // here. Looked at again while the bytes it may reach to have not all come.
    const std::size_t edge[] = {held_before};
    filter_->MarkAround(out, edge, 0);
    row.look_behind_output_held = held_before + reach > out.size();
  }
  filter_->MarkAround(out, changes, row.replace.size());
  if (text_end == TextEnd::Reached) {
    row.output_held.clear();
    return out.size();
  }
  if (!changes.empty() && changes.back() + row.replace.size() + reach > out.size()) {
    row.look_behind_output_held = true;
  }
  // Cut where a character begins, as at the entrance.
  const std::size_t passed = KeepFrom(out, 0, out.size() - std::min(out.size(), hold_));
  row.output_held.assign(out, passed);
  return passed;
}

// Occurrences are taken one after the other from the start of what the row holds, as over
// the whole text, but only those that start where every byte that decides them has come.
// The row then keeps back the bytes from the first unsettled candidate on, cut where a
// candidate's look back never needs a byte before them.
bool StreamingPass::RunRow(Row& row, std::string_view bytes,
                           std::optional<std::string_view> bytes_image, TextEnd text_end,
                           std::string& out, std::string* out_image,
                           std::vector<std::size_t>* changes) {
  // The new bytes are searched where they stand unless some are held from before. Then they
  // are joined in `joined_`, not in `held`: a row's own string would keep a whole piece of
  // capacity for good, and there may be thousands of rows. `bytes` is never `joined_`: it is
  // the caller's or `between_`.
  std::string_view text = bytes;
  if (!row.held.empty()) {
    joined_.assign(row.held);
    joined_.append(bytes);
    text = joined_;
  }
  // Ignoring case the row searches the image, as far as it is settled, and copies the text.
  const std::string_view haystack =
      match_ == Case::Ignore ? ImageOf(row, text, bytes_image, text_end) : text;
  const std::size_t needed = std::max(row.find.size(), kCharacterReach);
  std::size_t settled = haystack.size();
  if (text_end == TextEnd::Ahead) {
    settled = haystack.size() >= needed ? haystack.size() - needed + 1 : 0;
  }

  // The output's image: the image searched, and the replacement's at each occurrence.
  const std::size_t out_start = out.size();
  bool exact = out_image != nullptr && row.output_done >= row.inexact_until;
  const bool check_edges = out_image != nullptr && charset_.kind() == CharacterSet::Kind::Utf8;
  const auto copy = [&](std::size_t from, std::size_t to) {
    out.append(text.substr(from, to - from));
    if (out_image != nullptr) out_image->append(haystack.substr(from, to - from));
  };

  OccurrenceFinder finder(haystack, row.find, charset_, table_.rows().search_set);
  std::size_t read = 0;  // the bytes before this are in `out`
  std::size_t batch[kOccurrenceBatch];
  std::size_t& count = row_counts_[row.table_row - begin_];
  for (bool more = true; more;) {
    const std::size_t found = finder.NextBatch(read, batch, kOccurrenceBatch);
    more = found == kOccurrenceBatch;
    for (const std::size_t at : std::span<const std::size_t>(batch, found)) {
      if (at >= settled) {
        more = false;
        break;
      }
      copy(read, at);
      if (changes != nullptr) changes->push_back(out.size());
      out.append(row.replace);
      if (out_image != nullptr) out_image->append(row.replace_image);
      read = at + row.find.size();
      ++count;
      ++replaced_;
      // A character may run from the bytes before into the replacement.
      if (row.replace_runs_on) exact = false;
      if (check_edges &&
          (read == text.size() || utf8::IsContinuation(static_cast<unsigned char>(text[read])))) {
        // A character may run across the end of the replacement (or may not, when the byte
        // after it has not come): the next row makes the image of its bytes again.
        exact = false;
        const std::uint64_t edge = row.output_done + (out.size() - out_start);
        row.inexact_until = std::max(row.inexact_until, edge + kCharacterReach - 1);
      }
    }
  }

  const std::size_t keep = KeepFrom(haystack, read, std::max(read, settled));
  copy(read, keep);
  row.held.assign(text.substr(keep));  // a few bytes: its capacity stays small
  if (match_ == Case::Ignore) {
    row.held_image.assign(haystack.substr(keep));
    // The image made beyond the haystack, for the bytes held after it, when handed over.
    row.pending_image.assign(
        std::string_view(image_).substr(std::min(image_.size(), haystack.size())));
  }
  row.output_done += out.size() - out_start;
  return exact;
}

// The search of the next bytes starts at what is kept, as the search over the whole text
// would go on from `read`: so it is cut where that search takes a character to begin.
std::size_t StreamingPass::KeepFrom(std::string_view haystack, std::size_t read,
                                    std::size_t keep) const {
  if (keep >= haystack.size()) return keep;
  if (charset_.kind() == CharacterSet::Kind::Utf8) {
    // The look back stops at the start of a character and goes at most three bytes: cut at
    // the start of a character, or else behind three continuation bytes, so that a long run
    // of stray ones is not held whole. (The image has the text's continuation bytes.)
    const auto continuation = [&](std::size_t at) {
      return utf8::IsContinuation(static_cast<unsigned char>(haystack[at]));
    };
    std::size_t start = keep;
    while (start > read && keep - start < 3 && continuation(start)) --start;
    if (start == read || !continuation(start)) keep = start;
    return keep;
  }
  // Behind an odd run of lead bytes back from `read` a character's second byte stands.
  if (charset_.HasLeadBytes()) keep -= LeadBytesBefore(haystack, keep, read, charset_) % 2;
  return keep;
}

// The image of `text` (the row's held bytes and the new ones) as far as no later byte
// changes it, or whole at the text's end: the row's image of its held bytes, and the image
// of the rest, handed over by the row before or made now. Leaves in `image_` beyond the
// haystack the handed image of the bytes after it.
std::string_view StreamingPass::ImageOf(Row& row, std::string_view text,
                                        std::optional<std::string_view> bytes_image,
                                        TextEnd text_end) {
  const std::size_t imaged = row.held_image.size();
  const std::size_t pending = row.held.size() - imaged;
  if (bytes_image && row.pending_image.size() == pending) {
    const std::string_view fresh = text.substr(imaged);
    const std::size_t end =
        imaged + (text_end == TextEnd::Reached ? fresh.size() : SettledImage(fresh, charset_));
    image_.assign(row.held_image);
    image_.append(row.pending_image);
    image_.append(*bytes_image);
    return std::string_view(image_).substr(0, end);
  }
  SettledImageOf(row.held_image, text, text_end, image_);
  return image_;
}

void StreamingPass::SettledImageOf(std::string_view front_image, std::string_view text,
                                   TextEnd text_end, std::string& image) const {
  const std::size_t imaged = front_image.size();
  const std::string_view fresh = text.substr(imaged);
  const std::size_t end =
      imaged + (text_end == TextEnd::Reached ? fresh.size() : SettledImage(fresh, charset_));
  image.assign(front_image);
  image.resize(end);
  charset_.WriteUpperCaseImage(fresh.substr(0, end - imaged), image.data() + imaged);
}

}  // namespace mutatesto
