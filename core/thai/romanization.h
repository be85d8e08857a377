#pragma once
// Every rendering of Thai pronunciations, and romanization of Thai text:
// the course's letters (data/curriculum/ROMANIZATION.md), Paiboon, RTGS and
// IPA, all from the phonemes of phonology.h.
//
// The functions are pure; the exception lexicon is parsed once on first use
// and is read-only after that, so everything here is safe from any thread.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/thai/phonology.h"

namespace lomaru::thai {

enum class RomanizationStyle { Course, Paiboon, Rtgs, Ipa };

std::optional<RomanizationStyle> parse_romanization_style(std::string_view code);  // "course", "paiboon", "rtgs", "ipa"

// One syllable; one word (syllables joined by "-" in the course and Paiboon,
// run together in RTGS, joined by "." in IPA).
std::string render_syllable(const Syllable& syllable, RomanizationStyle style);
std::string render_word(const Pronunciation& word, RomanizationStyle style);

// Reads the course's romanization of one or more words ("sà-wàt-dii khráp")
// back into syllables, one list per word. NFC or NFD input.
Result<std::vector<Pronunciation>> parse_course_romanization(std::string_view text);

// Words whose pronunciation the spelling rules do not give, and the course's
// own word divisions (น้ำปลา is two words, ขอบคุณ one): Thai spelling → the
// words it is read as. Built from data/thai/pronunciation_exceptions.tsv.
class PronunciationExceptions {
 public:
  // Lines "thai<TAB>course romanization", or "thai<TAB>romanization<TAB>inside"
  // for a word read so also where the rules find it inside a longer word
  // (น้ำ in น้ำใจ, ได้ in ได้ยิน); "#" starts a comment line.
  static Result<PronunciationExceptions> parse(std::string_view tsv);
  static const PronunciationExceptions& embedded();

  const std::vector<Pronunciation>* find(std::u32string_view spelling) const;
  // A one-word entry marked "inside".
  const Pronunciation* find_inside(std::u32string_view spelling) const;
  size_t size() const { return entries_.size(); }
  size_t longest() const { return longest_; }

 private:
  std::map<std::u32string, std::vector<Pronunciation>, std::less<>> entries_;
  std::map<std::u32string, Pronunciation, std::less<>> inside_;
  size_t longest_ = 0;
};

struct RomanizeOptions {
  RomanizationStyle style = RomanizationStyle::Course;
  // Only the spelling rules: no exception lexicon and no lexicon word
  // division (Thai between spaces is read as one word), so that the rules
  // can be measured on their own.
  bool rules_only = false;
  // Another exception lexicon than the embedded one (tests, tools).
  const PronunciationExceptions* exceptions = nullptr;
};

// The pronunciation of Thai text as words: divided by the segmenter (and the
// exception lexicon), each word read by the exceptions or else the rules.
// Text in other scripts is kept as a word of its own.
struct RomanizedWord {
  enum class Kind { Thai, Repeat, Punctuation, Other };
  Kind kind = Kind::Other;
  std::string text;                  // the written piece
  std::vector<Pronunciation> words;  // what a Thai piece is read as (one piece can be read as several words)
};
std::vector<RomanizedWord> pronounce_text(std::string_view text, const RomanizeOptions& options = {});

// Romanizes a line: words joined by single spaces, ๆ repeats the word before
// it (ช้า ๆ → cháa-cháa), punctuation stays attached to its word.
std::string romanize(std::string_view text, const RomanizeOptions& options = {});

}  // namespace lomaru::thai
