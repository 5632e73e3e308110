// SPDX-License-Identifier: GPL-3.0-or-later
#include "UnifiedDiff.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

#include "NameQuoting.h"

namespace mutatesto::batch {
namespace {

constexpr std::size_t kContext = 3;
// How far the search for where two differing stretches agree again looks ahead, in lines.
// Past it the stretches are told as removed and added whole: longer, never wrong.
constexpr std::size_t kLookAhead = 512;

std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

enum class Op : char { Same = ' ', Removed = '-', Added = '+' };

struct Edit {
  Op op;
  std::size_t line;  // in `before` for Same and Removed, in `after` for Added
};

// How many lines to skip in `a` from `i` and in `b` from `j` to reach the nearest pair of
// equal lines, looking at most kNear lines ahead on each side; (0, 0) when there is none.
constexpr std::size_t kNear = 16;

std::pair<std::size_t, std::size_t> NearAgreement(const std::vector<std::string_view>& a,
                                                  std::size_t i,
                                                  const std::vector<std::string_view>& b,
                                                  std::size_t j) {
  for (std::size_t skipped = 1; skipped <= 2 * kNear; ++skipped) {
    for (std::size_t x = 0; x <= skipped; ++x) {
      const std::size_t y = skipped - x;
      if (x > kNear || y > kNear) continue;
      if (i + x < a.size() && j + y < b.size() && a[i + x] == b[j + y]) return {x, y};
    }
  }
  return {0, 0};
}

// An edit script from `a` to `b`: lines that agree are kept; where they differ, the nearest
// place both agree again (fewest lines skipped on both sides, within kLookAhead) ends the
// change. Not always the shortest script, always a right one.
std::vector<Edit> EditScript(const std::vector<std::string_view>& a,
                             const std::vector<std::string_view>& b) {
  std::vector<Edit> edits;
  std::size_t i = 0;
  std::size_t j = 0;
  std::unordered_map<std::string_view, std::size_t> first_in_b;
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && j < b.size() && a[i] == b[j]) {
      edits.push_back({Op::Same, i++});
      ++j;
      continue;
    }
    // The nearest pair (x, y) with a[i + x] == b[j + y]: first among the next few lines
    // compared directly (most changes are a line or two), then through a map of the lines
    // ahead in `b`.
    if (const auto [near_a, near_b] = NearAgreement(a, i, b, j); near_a + near_b != 0) {
      for (std::size_t k = 0; k < near_a; ++k) edits.push_back({Op::Removed, i++});
      for (std::size_t k = 0; k < near_b; ++k) edits.push_back({Op::Added, j++});
      continue;
    }
    first_in_b.clear();
    const std::size_t b_end = std::min(b.size(), j + kLookAhead);
    for (std::size_t y = j; y < b_end; ++y) first_in_b.emplace(b[y], y);
    std::size_t skip_a = std::min(a.size() - i, kLookAhead);
    std::size_t skip_b = b_end - j;
    const std::size_t a_end = std::min(a.size(), i + kLookAhead);
    for (std::size_t x = i; x < a_end && x - i < skip_a + skip_b; ++x) {
      const auto found = first_in_b.find(a[x]);
      if (found == first_in_b.end()) continue;
      if ((x - i) + (found->second - j) < skip_a + skip_b) {
        skip_a = x - i;
        skip_b = found->second - j;
      }
    }
    for (std::size_t k = 0; k < skip_a; ++k) edits.push_back({Op::Removed, i++});
    for (std::size_t k = 0; k < skip_b; ++k) edits.push_back({Op::Added, j++});
  }
  return edits;
}

// "a/NAME", quoted as diff quotes it. diff writes the names of binary files bare; here they
// are quoted too, so that a line break in a name cannot make a line of its own.
std::string SideName(const char* side, const std::string& name) {
  return QuotedForPatch(side + name);
}

// As diff -u writes a file's time: 2026-12-15 21:18:05.123456789 +0100.
std::string TimeText(const timespec& time) {
  tm local{};
  localtime_r(&time.tv_sec, &local);
  char date[64];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
  char zone[16];
  std::strftime(zone, sizeof zone, "%z", &local);
  char text[128];
  std::snprintf(text, sizeof text, "%s.%09ld %s", date, static_cast<long>(time.tv_nsec), zone);
  return text;
}

// "-start,count" as diff -u writes it: the count left out when 1; with none, the line
// before the hunk.
std::string Range(char sign, std::size_t first, std::size_t count) {
  std::string range(1, sign);
  range += std::to_string(count == 0 ? first : first + 1);
  if (count != 1) range += "," + std::to_string(count);
  return range;
}

void AppendLine(std::string& out, char sign, std::string_view line) {
  out += sign;
  out += line;
  if (line.empty() || line.back() != '\n') out += "\n\\ No newline at end of file\n";
}

}  // namespace

std::string UnifiedDiff(std::string_view before, std::string_view after, const std::string& name,
                        const timespec& before_time, const timespec& after_time) {
  if (before == after) return {};
  if (before.find('\0') != std::string_view::npos || after.find('\0') != std::string_view::npos) {
    return "Binary files " + SideName("a/", name) + " and " + SideName("b/", name) + " differ\n";
  }
  const std::vector<std::string_view> a = LinesOf(before);
  const std::vector<std::string_view> b = LinesOf(after);
  const std::vector<Edit> edits = EditScript(a, b);

  std::string out = "--- " + SideName("a/", name) + "\t" + TimeText(before_time) + "\n" + "+++ " +
                    SideName("b/", name) + "\t" + TimeText(after_time) + "\n";
  // Where each edit stands in `before` and `after`.
  std::vector<std::size_t> at_a(edits.size() + 1);
  std::vector<std::size_t> at_b(edits.size() + 1);
  for (std::size_t k = 0; k < edits.size(); ++k) {
    at_a[k + 1] = at_a[k] + (edits[k].op != Op::Added ? 1 : 0);
    at_b[k + 1] = at_b[k] + (edits[k].op != Op::Removed ? 1 : 0);
  }
  for (std::size_t k = 0; k < edits.size();) {
    if (edits[k].op == Op::Same) {
      ++k;
      continue;
    }
    // A hunk: from kContext lines before this change to kContext after the last change that
    // follows within twice the context.
    const std::size_t begin = k >= kContext ? k - kContext : 0;
    std::size_t end = k;
    for (std::size_t same_run = 0; end < edits.size(); ++end) {
      same_run = edits[end].op == Op::Same ? same_run + 1 : 0;
      if (same_run > 2 * kContext) break;
    }
    // Back to kContext lines after the last change.
    std::size_t last_change = end;
    while (edits[last_change - 1].op == Op::Same) --last_change;
    end = std::min(edits.size(), last_change + kContext);
    out += "@@ " + Range('-', at_a[begin], at_a[end] - at_a[begin]) + " " +
           Range('+', at_b[begin], at_b[end] - at_b[begin]) + " @@\n";
    for (std::size_t e = begin; e < end; ++e) {
      const Edit& edit = edits[e];
      AppendLine(out, static_cast<char>(edit.op),
                 edit.op == Op::Added ? b[edit.line] : a[edit.line]);
    }
    k = end;
  }
  return out;
}

}  // namespace mutatesto::batch
