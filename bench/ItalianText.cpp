// SPDX-License-Identifier: GPL-3.0-or-later
#include "ItalianText.h"

#include <iterator>
#include <string_view>

namespace mutatesto::bench {
namespace {

// Roughly by frequency: the first words are drawn most often.
constexpr std::string_view kWords[] = {
    "di",         "e",        "il",       "la",      "che",     "è",        "per",      "un",
    "in",         "non",      "una",      "a",       "del",     "della",    "si",       "con",
    "le",         "da",       "i",        "sono",    "anche",   "più",      "come",     "ma",
    "al",         "questo",   "molto",    "perché",  "nel",     "lo",       "se",       "tempo",
    "città",      "essere",   "ha",       "gli",     "alla",    "era",      "così",     "già",
    "però",       "ancora",   "quando",   "tutto",   "anno",    "fatto",    "casa",     "giorno",
    "vita",       "uomo",     "mondo",    "cosa",    "sempre",  "poi",      "dove",     "ogni",
    "prima",      "dopo",     "bene",     "stato",   "parte",   "paese",    "grande",   "nuovo",
    "lavoro",     "strada",   "mare",     "notte",   "sera",    "mattina",  "libro",    "storia",
    "scuola",     "famiglia", "amico",    "donna",   "bambino", "lingua",   "parola",   "pensiero",
    "università", "libertà",  "verità",   "qualità", "società", "attività", "felicità", "caffè",
    "tè",         "virtù",    "gioventù", "partì",   "finì",    "andò",     "parlò",    "pensò",
    "Roma",       "Milano",   "Napoli",   "Torino",  "Firenze", "Venezia",  "Italia",   "Dante",
    "Petrarca",   "Leopardi", "Manzoni",  "Verga",   "Calvino", "Eco",      "ventitré", "trentatré",
    "ciò",        "può",      "né",       "sì",      "qui",     "quaggiù",  "lassù",    "giù",
};

// SplitMix64: small, fast and the same everywhere.
class Generator final {
 public:
  explicit Generator(std::uint64_t seed) : state_(seed) {}
  // The state moves by a fixed step on each call, and the mixing works on the copy z, never
  // feeding back into the state. The result therefore depends on the seed and the number of calls
  // before it, so an added or dropped draw changes all that follows.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(Next() % bound); }
  // Skewed towards small values, like word frequencies.
  std::size_t Skewed(std::size_t bound) {
    // Dropping 11 of 64 bits leaves 53, as many as a double holds exactly. Dividing by 2^53 gives
    // u from 0 up to but not including 1.
    const double u = static_cast<double>(Next() >> 11) / 9007199254740992.0;
    // Squaring pulls u towards 0. With the 120 words of kWords, u = 0.5 gives 0.25 * 120 = 30, so
    // half of the draws land in the first 30 words.
    return static_cast<std::size_t>(u * u * static_cast<double>(bound));
  }

 private:
  std::uint64_t state_;
};

void AppendCapitalized(std::string& out, std::string_view word) {
  const std::size_t start = out.size();
  out += word;
  const char first = out[start];
  // Names such as "Roma" pass through unchanged. "è" needs its own branch because it starts with a
  // byte outside ASCII, and it is the one word in kWords that does.
  if (first >= 'a' && first <= 'z') {
    out[start] = static_cast<char>(first - 0x20);
  } else if (word == "è") {
    out.replace(start, word.size(), "È");
  }
}

}  // namespace

std::string MakeItalianText(std::size_t size, std::uint64_t seed) {
  Generator random(seed);
  std::string text;
  // The loop passes size by at most one word, a punctuation mark and two line ends, so the spare
  // 256 bytes avoid a reallocation.
  text.reserve(size + 256);
  std::size_t line_start = 0;
  bool sentence_start = true;
  while (text.size() < size) {
    const std::string_view word = kWords[random.Skewed(std::size(kWords))];
    if (sentence_start) {
      AppendCapitalized(text, word);
    } else {
      text += word;
    }
    sentence_start = false;
    const std::size_t roll = random.Below(100);
    if (roll < 8) {
      // Of 100 rolls, 0 to 5 give a full stop, 6 a question mark and 7 an exclamation mark; 8 to
      // 13 give a comma below, and the rest nothing.
      text += roll < 6 ? "." : roll < 7 ? "?" : "!";
      sentence_start = true;
    } else if (roll < 14) {
      text += ",";
    }
    // The limit, 60 to 79 bytes, is drawn again after each word, so line lengths vary. Accented
    // letters count as two. The break takes the place of the space, so no line ends in a blank.
    if (text.size() - line_start >= 60 + random.Below(20)) {
      text += "\r\n";
      if (sentence_start && random.Below(10) == 0) text += "\r\n";
      line_start = text.size();
    } else {
      text += ' ';
    }
  }
  // The search accepts a break that starts exactly at size, so the result can be up to two bytes
  // longer than size. A text too short to hold a break is returned as it stands, and size 0 gives
  // an empty string.
  const std::size_t last_break = text.rfind("\r\n", size);
  if (last_break != std::string::npos) text.resize(last_break + 2);
  return text;
}

// TenThousandRowTable indexes these rows from 0 to 9 and relies on their order and replacements
// for its late rows.
SubstitutionTable TenRowTable() {
  return {
      {"perché", "poiché"}, {"città", "paese"}, {"della", "dalla"},  {"questo", "codesto"},
      {"anche", "pure"},    {"sono", "siamo"},  {"essere", "stare"}, {"molto", "assai"},
      {"tempo", "periodo"}, {"è", "era"},
  };
}

SubstitutionTable TenThousandRowTable() {
  const SubstitutionTable ten = TenRowTable();
  // What four of the ten rows put in, which the text has nowhere before.
  const SubstitutionTable late = {
      {"poiché", "siccome"}, {"codesto", "cotesto"}, {"assai", "parecchio"}, {"periodo", "momento"}};
  Generator random(77);
  constexpr std::string_view kLetters = "abcdefghilmnopqrstuvz";
  constexpr std::string_view kForeign = "jkwxy";  // letters no word of the text holds
  // Makes 4 to 10 letters, then overwrites one with a foreign letter. No replacement in either
  // table holds such a letter, so these rows still find nothing after earlier rows have changed
  // the text.
  const auto absent_word = [&] {
    std::string word;
    const std::size_t size = 4 + random.Below(7);
    for (std::size_t i = 0; i < size; ++i) word += kLetters[random.Below(kLetters.size())];
    word[random.Below(size)] = kForeign[random.Below(kForeign.size())];
    return word;
  };
  SubstitutionTable table;
  for (std::size_t row = 0; row < 10000; ++row) {
    if (row % 1000 == 0) {
      table.push_back(ten[row / 1000]);
    } else if (row % 2500 == 2499) {
      // Rows 2499, 4999, 7499 and 9999 take late[0] to late[3]. Each must follow the row that puts
      // its word in: "codesto" comes from ten[3] at row 3000 and is sought at row 4999.
      table.push_back(late[row / 2500]);
    } else {
      std::string find = absent_word();
      table.push_back({find, std::string(kWords[random.Below(std::size(kWords))])});
    }
  }
  return table;
}

// The replacement takes two bytes in UTF-8 against one for the find text, so each match also
// lengthens the text.
SubstitutionTable OneLetterTable() { return {{"e", "è"}}; }

}  // namespace mutatesto::bench
