// SPDX-License-Identifier: GPL-3.0-or-later
// Where the result of a file's pass goes, and the one place that tells whether it differs
// from the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "FileJob.h"
#include "PiecewiseRun.h"
#include "SafeRewrite.h"
#include "SourceFile.h"

namespace mutatesto::batch {

// Takes the result of a file's pass, whole or as it comes, and compares it with the file's
// bytes as they were read: rows may have undone each other, and --crlf may have changed
// the line breaks. With a file to save to, the result goes, from the first replacement on,
// to a SafeRewrite over that file that first gets the bytes that came out unchanged;
// nothing is begun before it. The sink owns that save until the pass has ended and hands it
// on for its Commit (TakeSave); a sink that goes away with it abandons it.
class ResultSink final : public PassSink {
 public:
  // Nothing is ever this far ahead of the other side.
  static constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

  // `save_to`: the file read, under the exclusive lock the rewrite keeps, or null where
  // nothing is written (a dry run, --diff, standard input). Where the file's bytes read run
  // more than `most_ahead` bytes ahead of the result, or the result ahead of them, while
  // the two are the same so far, the result is taken to differ (it is written, and told
  // so) rather than kept in memory to compare.
  explicit ResultSink(const SourceFile* save_to, std::uint64_t most_ahead = kNoLimit)
      : save_to_(save_to), compare_(most_ahead) {}

  // A pass's result, compared as soon as it comes, taken as Take does in whole blocks of
  // a write piece (see WriteAllPastTheCache), and whole at its end.
  std::string& Result() override { return result_; }
  void Grown(const PassSoFar& so_far) override;

  // The next bytes of the file as read, in order, the last ones included. May be called on
  // another thread than the rest, while they run.
  void Read(std::string_view file_bytes);

  // Takes the first `count` bytes of `result` away, once the pass has replaced `replaced`
  // occurrences in all (or changed line breaks): while it is 0 they are the file's own
  // bytes. Throws SaveFailure when the rewrite fails, FileError when the file's
  // unchanged bytes cannot be read again.
  void Take(std::string& result, std::size_t count, std::size_t replaced);

  // Takes the whole result at once, after the whole file was Read and nothing else was
  // taken, leaving `result` as it is; `replaced` as for Take. Begins a save only where the
  // result differs from the file. Throws as Take.
  void TakeWhole(std::string_view result, std::size_t replaced);

  // Whether the result differs from the file, once both have been given whole: a result
  // that came out empty differs from a file that was not. The one place a run decides that
  // a file changed.
  [[nodiscard]] bool Changed() const;

  // Whether a save has been begun (and not yet handed on).
  [[nodiscard]] bool SaveBegun() const { return save_.has_value(); }

  // Once the pass has ended: the save, with every byte of the result, where the result
  // differs from the file, for its Commit; nothing otherwise, the save begun, if any,
  // abandoned. The sink keeps no save afterwards.
  [[nodiscard]] std::optional<SafeRewrite> TakeSave();

 private:
  // The result so far compared with the file so far, one side's bytes kept until the
  // other's come.
  class Compare final {
   public:
    explicit Compare(std::uint64_t most_ahead) : most_ahead_(most_ahead) {}
    void File(std::string_view bytes);
    // `same`: bytes known to be the file's own, not looked at.
    void Result(std::string_view bytes, bool same);
    [[nodiscard]] bool Differs() const;

   private:
    void Next(std::string_view bytes, bool from_file, bool same);
    void Drop();  // found to differ: nothing more is kept

    std::uint64_t most_ahead_;
    mutable std::mutex mutex_;
    bool differs_ = false;
    std::uint64_t file_size_ = 0;
    std::uint64_t result_size_ = 0;
    std::string ahead_;      // the bytes of the side ahead, from front_ on
    std::size_t front_ = 0;  // the bytes at the front of ahead_ the other side has reached
  };

  void Write(std::string_view bytes);
  void CopyUnchangedBytes();

  const SourceFile* save_to_;
  std::optional<SafeRewrite> save_;
  bool replaced_ = false;
  std::uint64_t unchanged_ = 0;  // bytes before the first replacement, still the file's
  std::string result_;           // what a pass gave and Grown has not taken yet
  std::size_t compared_ = 0;     // the bytes at the front of result_ already compared
  Compare compare_;
  std::string scratch_;
};

}  // namespace mutatesto::batch
