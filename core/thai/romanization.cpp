#include "core/thai/romanization.h"

#include <array>
#include <stdexcept>

#include "core/thai/clusters.h"
#include "core/thai/lexicon.h"
#include "core/thai/segmenter.h"
#include "core/thai/thai_text.h"

extern "C" const char lomaru_thai_exceptions_begin[];
extern "C" const char lomaru_thai_exceptions_end[];

namespace lomaru::thai {

namespace {

constexpr std::string_view kCourseInitials[] = {"", "g", "kh", "ŋ", "j", "ch", "d", "dt", "t", "n", "b",
                                                "bp", "p", "f", "m", "y", "r", "l", "w", "s", "h", ""};
constexpr std::string_view kPaiboonInitials[] = {"", "g", "k", "ng", "j", "ch", "d", "dt", "t", "n", "b",
                                                 "bp", "p", "f", "m", "y", "r", "l", "w", "s", "h", ""};
constexpr std::string_view kRtgsInitials[] = {"", "k", "kh", "ng", "ch", "ch", "d", "t", "th", "n", "b",
                                              "p", "ph", "f", "m", "y", "r", "l", "w", "s", "h", ""};
constexpr std::string_view kIpaInitials[] = {"", "k", "kʰ", "ŋ", "t͡ɕ", "t͡ɕʰ", "d", "t", "tʰ", "n", "b",
                                             "p", "pʰ", "f", "m", "j", "r", "l", "w", "s", "h", "ʔ"};

// The vowel letters of the course and Paiboon (the same letters), IPA and RTGS.
constexpr std::string_view kVowelLetters[] = {"a", "i", "ʉ", "u", "e", "ɛ", "o", "ɔ", "ə", "ia", "ʉa", "ua"};
constexpr std::string_view kIpaVowels[] = {"a", "i", "ɯ", "u", "e", "ɛ", "o", "ɔ", "ɤ", "ia̯", "ɯa̯", "ua̯"};
constexpr std::string_view kRtgsVowels[] = {"a", "i", "ue", "u", "e", "ae", "o", "o", "oe", "ia", "uea", "ua"};
constexpr std::string_view kIpaTones[] = {"˧", "˨˩", "˥˩", "˦˥", "˩˩˦"};

bool is_diphthong(Vowel v) { return v == Vowel::Ia || v == Vowel::Uea || v == Vowel::Ua; }

// The first vowel letter with the tone mark on it, in NFC: precomposed for
// a e i o u, a combining mark after ɔ ɛ ə ʉ.
std::string with_tone(std::string_view vowel, Tone tone) {
  if (tone == Tone::Mid) return std::string(vowel);
  const int t = static_cast<int>(tone) - 1;  // low, falling, high, rising
  static const std::array<std::pair<char, std::array<char32_t, 4>>, 5> precomposed = {{
      {'a', {0xE0, 0xE2, 0xE1, 0x1CE}},
      {'e', {0xE8, 0xEA, 0xE9, 0x11B}},
      {'i', {0xEC, 0xEE, 0xED, 0x1D0}},
      {'o', {0xF2, 0xF4, 0xF3, 0x1D2}},
      {'u', {0xF9, 0xFB, 0xFA, 0x1D4}},
  }};
  std::string out;
  for (const auto& [base, marked] : precomposed) {
    if (vowel.front() == base) {
      append_utf8(out, marked[t]);
      out += vowel.substr(1);
      return out;
    }
  }
  static constexpr char32_t kCombining[] = {0x300, 0x302, 0x301, 0x30C};
  const size_t first = vowel.size() >= 2 && static_cast<unsigned char>(vowel[0]) >= 0xC0 ? 2 : 1;
  out = std::string(vowel.substr(0, first));
  append_utf8(out, kCombining[t]);
  out += vowel.substr(first);
  return out;
}

std::string course_like(const Syllable& s, bool paiboon) {
  const auto* initials = paiboon ? kPaiboonInitials : kCourseInitials;
  std::string out(initials[static_cast<int>(s.initial)]);
  if (s.second != Phone::None) out += initials[static_cast<int>(s.second)];
  std::string vowel(kVowelLetters[static_cast<int>(s.vowel)]);
  const bool diphthong = is_diphthong(s.vowel);
  if (s.long_vowel && !diphthong) vowel += vowel;
  // Paiboon writes the long diphthongs with the first letter doubled (iia, ʉʉa, uua).
  if (paiboon && diphthong) vowel = std::string(vowel.substr(0, vowel.size() - 1)) + vowel;
  switch (s.coda) {
    case Coda::None: break;
    case Coda::K: vowel += "k"; break;
    case Coda::T: vowel += "t"; break;
    case Coda::P: vowel += "p"; break;
    case Coda::M: vowel += "m"; break;
    case Coda::N: vowel += "n"; break;
    case Coda::Ng: vowel += paiboon ? "ng" : "ŋ"; break;
    case Coda::J:
      if (paiboon) vowel += "i";
      else vowel += (s.vowel == Vowel::A || s.vowel == Vowel::U) ? "i" : "y";
      break;
    case Coda::W:
      if (s.vowel == Vowel::I) vowel += "u";
      else if (paiboon && s.vowel == Vowel::Ia) vowel = "iao";
      else vowel += "o";
      break;
  }
  return out + with_tone(vowel, s.tone);
}

std::string rtgs(const Syllable& s) {
  std::string out(kRtgsInitials[static_cast<int>(s.initial)]);
  if (s.second != Phone::None) out += kRtgsInitials[static_cast<int>(s.second)];
  if (s.coda == Coda::J || s.coda == Coda::W) {
    // The glide endings have their own spellings (ai, oi, ui, oei, uai, ueai; ao, io, eo, aeo, iao).
    static const std::array<std::string_view, 12> j = {"ai", "ui", "uei", "ui", "oei", "aei", "oi", "oi", "oei", "ia", "ueai", "uai"};
    static const std::array<std::string_view, 12> w = {"ao", "io", "ueo", "uo", "eo", "aeo", "ow", "ow", "oeo", "iao", "ueao", "uao"};
    return out + std::string((s.coda == Coda::J ? j : w)[static_cast<int>(s.vowel)]);
  }
  out += kRtgsVowels[static_cast<int>(s.vowel)];
  static constexpr std::string_view kCodas[] = {"", "k", "t", "p", "m", "n", "ng", "", ""};
  return out + std::string(kCodas[static_cast<int>(s.coda)]);
}

std::string ipa(const Syllable& s) {
  std::string out(kIpaInitials[static_cast<int>(s.initial)]);
  if (s.second != Phone::None) out += kIpaInitials[static_cast<int>(s.second)];
  out += kIpaVowels[static_cast<int>(s.vowel)];
  if (s.long_vowel && !is_diphthong(s.vowel)) out += "ː";
  static constexpr std::string_view kCodas[] = {"", "k̚", "t̚", "p̚", "m", "n", "ŋ", "w", "j"};
  out += kCodas[static_cast<int>(s.coda)];
  // A short vowel with no final ends in a glottal stop (จะ, คะ).
  if (s.coda == Coda::None && !s.long_vowel) out += "ʔ";
  return out + std::string(kIpaTones[static_cast<int>(s.tone)]);
}

// A course syllable's letters read back: the initial, the vowel, the final.
std::optional<Syllable> parse_course_syllable(std::u32string_view text, Tone tone) {
  static const std::vector<std::pair<std::u32string, std::pair<Phone, Phone>>> initials = {
      {U"khr", {Phone::Kh, Phone::R}}, {U"khl", {Phone::Kh, Phone::L}}, {U"khw", {Phone::Kh, Phone::W}},
      {U"bpr", {Phone::P, Phone::R}},  {U"bpl", {Phone::P, Phone::L}},  {U"dtr", {Phone::T, Phone::R}},
      {U"gr", {Phone::K, Phone::R}},   {U"gl", {Phone::K, Phone::L}},   {U"gw", {Phone::K, Phone::W}},
      {U"pr", {Phone::Ph, Phone::R}},  {U"pl", {Phone::Ph, Phone::L}},  {U"fr", {Phone::F, Phone::R}},
      {U"fl", {Phone::F, Phone::L}},   {U"br", {Phone::B, Phone::R}},   {U"bl", {Phone::B, Phone::L}},
      {U"dr", {Phone::D, Phone::R}},   {U"tr", {Phone::Th, Phone::R}},  {U"kh", {Phone::Kh, Phone::None}},
      {U"ch", {Phone::Ch, Phone::None}}, {U"bp", {Phone::P, Phone::None}}, {U"dt", {Phone::T, Phone::None}},
      {U"g", {Phone::K, Phone::None}}, {U"ŋ", {Phone::Ng, Phone::None}}, {U"j", {Phone::C, Phone::None}},
      {U"s", {Phone::S, Phone::None}}, {U"y", {Phone::Y, Phone::None}}, {U"d", {Phone::D, Phone::None}},
      {U"t", {Phone::Th, Phone::None}}, {U"n", {Phone::N, Phone::None}}, {U"b", {Phone::B, Phone::None}},
      {U"p", {Phone::Ph, Phone::None}}, {U"f", {Phone::F, Phone::None}}, {U"m", {Phone::M, Phone::None}},
      {U"r", {Phone::R, Phone::None}}, {U"l", {Phone::L, Phone::None}}, {U"w", {Phone::W, Phone::None}},
      {U"h", {Phone::H, Phone::None}},
  };
  Syllable s;
  s.tone = tone;
  size_t i = 0;
  for (const auto& [letters, phones] : initials) {
    if (text.starts_with(letters)) {
      s.initial = phones.first;
      s.second = phones.second;
      i = letters.size();
      break;
    }
  }
  auto vowel_of = [](char32_t c) -> std::optional<Vowel> {
    switch (c) {
      case U'a': return Vowel::A;
      case U'i': return Vowel::I;
      case U'ʉ': return Vowel::Ue;
      case U'u': return Vowel::U;
      case U'e': return Vowel::E;
      case U'ɛ': return Vowel::Ae;
      case U'o': return Vowel::O;
      case U'ɔ': return Vowel::Aw;
      case U'ə': return Vowel::Oe;
      default: return std::nullopt;
    }
  };
  if (i >= text.size()) return std::nullopt;
  const auto first = vowel_of(text[i]);
  if (!first) return std::nullopt;
  s.vowel = *first;
  ++i;
  if (i < text.size() && text[i] == U'a' && (*first == Vowel::I || *first == Vowel::Ue || *first == Vowel::U)) {
    s.vowel = *first == Vowel::I ? Vowel::Ia : *first == Vowel::Ue ? Vowel::Uea : Vowel::Ua;
    s.long_vowel = true;
    ++i;
  } else if (i < text.size() && text[i] == text[i - 1]) {
    s.long_vowel = true;
    ++i;
  }
  const std::u32string_view rest = text.substr(i);
  if (rest.empty()) return s;
  if (rest.size() > 1) return std::nullopt;
  switch (rest[0]) {
    case U'k': s.coda = Coda::K; break;
    case U't': s.coda = Coda::T; break;
    case U'p': s.coda = Coda::P; break;
    case U'm': s.coda = Coda::M; break;
    case U'n': s.coda = Coda::N; break;
    case U'ŋ': s.coda = Coda::Ng; break;
    case U'i': case U'y': s.coda = Coda::J; break;
    case U'o': case U'u': s.coda = Coda::W; break;
    default: return std::nullopt;
  }
  return s;
}

// Base letter and tone of a precomposed toned vowel, or {c, Mid}.
std::pair<char32_t, std::optional<Tone>> split_tone(char32_t c) {
  switch (c) {
    case 0xE0: return {U'a', Tone::Low};  case 0xE2: return {U'a', Tone::Falling};
    case 0xE1: return {U'a', Tone::High}; case 0x1CE: return {U'a', Tone::Rising};
    case 0xE8: return {U'e', Tone::Low};  case 0xEA: return {U'e', Tone::Falling};
    case 0xE9: return {U'e', Tone::High}; case 0x11B: return {U'e', Tone::Rising};
    case 0xEC: return {U'i', Tone::Low};  case 0xEE: return {U'i', Tone::Falling};
    case 0xED: return {U'i', Tone::High}; case 0x1D0: return {U'i', Tone::Rising};
    case 0xF2: return {U'o', Tone::Low};  case 0xF4: return {U'o', Tone::Falling};
    case 0xF3: return {U'o', Tone::High}; case 0x1D2: return {U'o', Tone::Rising};
    case 0xF9: return {U'u', Tone::Low};  case 0xFB: return {U'u', Tone::Falling};
    case 0xFA: return {U'u', Tone::High}; case 0x1D4: return {U'u', Tone::Rising};
    case 0x300: return {0, Tone::Low};    case 0x302: return {0, Tone::Falling};
    case 0x301: return {0, Tone::High};   case 0x30C: return {0, Tone::Rising};
    default: return {c, std::nullopt};
  }
}

bool is_space_char(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0 || c == 0x200B; }

// Thai between spaces as single words: what the rules see without a lexicon.
std::vector<RomanizedWord> split_without_lexicon(std::string_view text) {
  const DecodedText d = decode_utf8(text);
  std::vector<RomanizedWord> out;
  for (size_t i = 0; i < d.chars.size();) {
    const char32_t c = d.chars[i];
    size_t j = i + 1;
    RomanizedWord::Kind kind = RomanizedWord::Kind::Other;
    if (is_space_char(c)) {
      while (j < d.chars.size() && is_space_char(d.chars[j])) ++j;
      i = j;
      continue;
    }
    if (is_thai_letter(c)) {
      while (j < d.chars.size() && (is_thai_letter(d.chars[j]) || d.chars[j] == kPaiyannoi)) ++j;
      kind = RomanizedWord::Kind::Thai;
    } else if (c == kMaiYamok) {
      kind = RomanizedWord::Kind::Repeat;
    } else {
      while (j < d.chars.size() && !is_space_char(d.chars[j]) && !is_thai_letter(d.chars[j]) && d.chars[j] != kMaiYamok) ++j;
    }
    RomanizedWord word{kind, std::string(text.substr(d.offsets[i], d.offsets[j] - d.offsets[i])), {}};
    if (kind == RomanizedWord::Kind::Thai) word.words.push_back(pronounce_by_rules(std::u32string_view(d.chars).substr(i, j - i)));
    out.push_back(std::move(word));
    i = j;
  }
  return out;
}

}  // namespace

std::optional<RomanizationStyle> parse_romanization_style(std::string_view code) {
  if (code == "course") return RomanizationStyle::Course;
  if (code == "paiboon") return RomanizationStyle::Paiboon;
  if (code == "rtgs") return RomanizationStyle::Rtgs;
  if (code == "ipa") return RomanizationStyle::Ipa;
  return std::nullopt;
}

std::string render_syllable(const Syllable& syllable, RomanizationStyle style) {
  switch (style) {
    case RomanizationStyle::Course: return course_like(syllable, false);
    case RomanizationStyle::Paiboon: return course_like(syllable, true);
    case RomanizationStyle::Rtgs: return rtgs(syllable);
    case RomanizationStyle::Ipa: return ipa(syllable);
  }
  return {};
}

std::string render_word(const Pronunciation& word, RomanizationStyle style) {
  const std::string_view joiner = style == RomanizationStyle::Rtgs ? "" : style == RomanizationStyle::Ipa ? "." : "-";
  std::string out;
  for (size_t i = 0; i < word.size(); ++i) {
    if (i > 0) out += joiner;
    out += render_syllable(word[i], style);
  }
  return out;
}

Result<std::vector<Pronunciation>> parse_course_romanization(std::string_view text) {
  const auto chars = decode_utf8(text).chars;
  std::vector<Pronunciation> words(1);
  std::u32string letters;
  std::optional<Tone> tone;
  auto finish_syllable = [&]() -> bool {
    if (letters.empty()) return false;
    const auto syllable = parse_course_syllable(letters, tone.value_or(Tone::Mid));
    if (!syllable) return false;
    words.back().push_back(*syllable);
    letters.clear();
    tone.reset();
    return true;
  };
  const Error bad{"invalid-argument", "Not a course romanization: " + std::string(text)};
  for (char32_t c : chars) {
    if (c == '-' || c == ' ') {
      if (!finish_syllable()) return bad;
      if (c == ' ') words.emplace_back();
      continue;
    }
    const auto [base, marked] = split_tone(c);
    if (marked) {
      if (tone) return bad;
      tone = marked;
    }
    if (base) letters += base;
  }
  if (!finish_syllable()) return bad;
  return words;
}

Result<PronunciationExceptions> PronunciationExceptions::parse(std::string_view tsv) {
  PronunciationExceptions out;
  size_t line_number = 0;
  while (!tsv.empty()) {
    const size_t end = tsv.find('\n');
    std::string_view line = tsv.substr(0, end);
    tsv = end == std::string_view::npos ? std::string_view{} : tsv.substr(end + 1);
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const std::string where = "Pronunciation exceptions, line " + std::to_string(line_number) + ": ";
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return Error{"invalid-data", where + "no tab."};
    std::string_view roman = line.substr(tab + 1);
    bool inside = false;
    if (const size_t flag = roman.find('\t'); flag != std::string_view::npos) {
      if (roman.substr(flag + 1) != "inside")
        return Error{"invalid-data", where + "the third field can only be \"inside\"."};
      inside = true;
      roman = roman.substr(0, flag);
    }
    auto words = parse_course_romanization(roman);
    if (!words) return Error{"invalid-data", where + words.error().message};
    if (inside && words.value().size() != 1)
      return Error{"invalid-data", where + "only one word can be read inside others."};
    auto spelling = decode_utf8(line.substr(0, tab)).chars;
    out.longest_ = std::max(out.longest_, spelling.size());
    if (inside) out.inside_[spelling] = words.value().front();
    out.entries_[std::move(spelling)] = std::move(words).value();
  }
  return out;
}

const PronunciationExceptions& PronunciationExceptions::embedded() {
  static const PronunciationExceptions exceptions = [] {
    auto parsed = parse({lomaru_thai_exceptions_begin, lomaru_thai_exceptions_end});
    // The file is checked by the tests; a bad line here is a build fault.
    if (!parsed) throw std::logic_error(parsed.error().message);
    return std::move(parsed).value();
  }();
  return exceptions;
}

const std::vector<Pronunciation>* PronunciationExceptions::find(std::u32string_view spelling) const {
  const auto it = entries_.find(spelling);
  return it == entries_.end() ? nullptr : &it->second;
}

const Pronunciation* PronunciationExceptions::find_inside(std::u32string_view spelling) const {
  const auto it = inside_.find(spelling);
  return it == inside_.end() ? nullptr : &it->second;
}

namespace {

// A word the exceptions do not hold, read by the rules, with the words
// marked "inside" read as the exceptions say where the rules' syllables
// spell them (น้ำ in น้ำใจ, ได้ in ได้ยิน).
Pronunciation read_by_rules(std::u32string_view word, const PronunciationExceptions& exceptions) {
  const auto syllables = pronounce_by_rules_spelled(word);
  Pronunciation out;
  for (size_t k = 0; k < syllables.size();) {
    // Only from a syllable whose letters are its own to one whose letters end where the next begins.
    const bool starts = k == 0 || syllables[k - 1].end == syllables[k].begin;
    size_t last = k;
    const Pronunciation* known = nullptr;
    for (size_t m = k; starts && m < syllables.size(); ++m) {
      if (m + 1 < syllables.size() && syllables[m + 1].begin != syllables[m].end) continue;
      const auto* found =
          exceptions.find_inside(word.substr(syllables[k].begin, syllables[m].end - syllables[k].begin));
      if (found) {
        known = found;
        last = m;
      }
    }
    if (known) {
      out.insert(out.end(), known->begin(), known->end());
      k = last + 1;
    } else {
      out.push_back(syllables[k++].syllable);
    }
  }
  return out;
}

// The bound prefixes that make one word with the word after them
// (ROMANIZATION.md: ผู้หญิง pûu-yǐŋ, นักเรียน nák-rian, การบ้าน gaan-bâan,
// ความรัก khwaam-rák, ชาวต่างชาติ, โรงเรียน).
bool is_bound_prefix(std::u32string_view word) {
  return word == U"ผู้" || word == U"นัก" || word == U"การ" || word == U"ความ" || word == U"ชาว" || word == U"โรง";
}

// Joins a word to the bound prefix read before it.
void join_prefix(RomanizedWord& prefix, const RomanizedWord& word) {
  prefix.text += word.text;
  Pronunciation& merged = prefix.words.back();
  merged.insert(merged.end(), word.words.front().begin(), word.words.front().end());
  prefix.words.insert(prefix.words.end(), word.words.begin() + 1, word.words.end());
}

// A head noun naming the kind of thing at the start of a word of the
// lexicon, where the rest is a word of the lexicon too: the course writes
// it as a word of its own (รถ|ยนต์, เครื่อง|ปรุง, คำ|ถาม, ใบ|เสร็จ).
std::u32string_view head_noun_of(std::u32string_view word) {
  static constexpr std::u32string_view kHeads[] = {U"รถ", U"เครื่อง", U"ห้อง", U"ร้าน", U"สี", U"ค่า", U"ยา", U"ตู้",
                                                   U"บัตร", U"สนาม", U"คำ", U"ใบ", U"ทาง", U"ภาค", U"คน", U"งาน"};
  for (std::u32string_view head : kHeads) {
    if (word.size() <= head.size() + 1 || !word.starts_with(head)) continue;
    const std::u32string_view rest = word.substr(head.size());
    if (cluster_break_allowed(word, head.size()) && Lexicon::embedded().contains(rest)) return head;
  }
  return {};
}

// A Thai abbreviation: one to four consonants and a full stop (ตม., กทม., พ.).
bool is_abbreviation(std::u32string_view piece) {
  if (piece.size() < 2 || piece.back() != '.') return false;
  for (char32_t c : piece.substr(0, piece.size() - 1))
    if (!is_thai_consonant(c)) return false;
  return piece.size() <= 5;
}

// An abbreviation is read by its letters' names as one word (กทม. gɔɔ-tɔɔ-mɔɔ).
Pronunciation read_abbreviation(std::u32string_view piece) {
  Pronunciation out;
  for (char32_t c : piece.substr(0, piece.size() - 1)) {
    const Pronunciation name = pronounce_by_rules(std::u32string(1, c));
    out.insert(out.end(), name.begin(), name.end());
  }
  return out;
}

// The Thai words of a whole number written in digits (Arabic or Thai, with
// commas between thousands), as it is read: 90 เก้าสิบ, 21 ยี่สิบเอ็ด, 101
// หนึ่งร้อยเอ็ด. Empty for other numbers (decimals, times, numbers starting
// with 0 such as phone numbers), which stay as written.
std::vector<std::u32string> number_words(std::u32string_view digits) {
  std::u32string d;
  for (char32_t c : digits) {
    if (c == ',') continue;
    if (is_thai_digit(c)) c = U'0' + (c - 0x0E50);
    if (c < U'0' || c > U'9') return {};
    d += c;
  }
  if (d.empty() || d.size() > 12 || (d.size() > 1 && d[0] == U'0')) return {};
  static constexpr std::u32string_view kDigit[] = {U"ศูนย์", U"หนึ่ง", U"สอง", U"สาม", U"สี่",
                                                   U"ห้า", U"หก", U"เจ็ด", U"แปด", U"เก้า"};
  static constexpr std::u32string_view kPlace[] = {U"", U"สิบ", U"ร้อย", U"พัน", U"หมื่น", U"แสน"};
  std::vector<std::u32string> out;
  if (d == U"0") return {std::u32string(kDigit[0])};
  // Groups of six digits, each but the last followed by ล้าน.
  const size_t first = d.size() % 6 == 0 ? 6 : d.size() % 6;
  for (size_t start = 0, size = first; start < d.size(); start += size, size = 6) {
    const std::u32string_view group = std::u32string_view(d).substr(start, size);
    bool any = false;
    for (size_t i = 0; i < group.size(); ++i) {
      const int digit = group[i] - U'0';
      const size_t place = group.size() - 1 - i;
      if (digit == 0) continue;
      if (place == 1) {
        if (digit == 2) out.emplace_back(U"ยี่");
        else if (digit != 1) out.emplace_back(kDigit[digit]);
        out.emplace_back(kPlace[1]);
      } else if (place == 0 && digit == 1 && (any || start > 0)) {
        out.emplace_back(U"เอ็ด");
      } else {
        out.emplace_back(kDigit[digit]);
        if (place > 0) out.emplace_back(kPlace[place]);
      }
      any = true;
    }
    if (start + size < d.size()) out.emplace_back(U"ล้าน");
  }
  return out;
}

}  // namespace

std::vector<RomanizedWord> pronounce_text(std::string_view text, const RomanizeOptions& options) {
  if (options.rules_only) return split_without_lexicon(text);
  const PronunciationExceptions& exceptions =
      options.exceptions ? *options.exceptions : PronunciationExceptions::embedded();
  const auto spans = Segmenter::shared().segment_spans(text);
  std::vector<RomanizedWord> out;
  uint32_t previous_thai_end = UINT32_MAX;  // where the last Thai piece ended
  bool previous_is_prefix = false;          // that piece is a bound prefix the rules read
  bool previous_is_abbreviation = false;    // that piece is an abbreviation (พ.)
  for (size_t k = 0; k < spans.size();) {
    const Segment& piece = spans[k];
    const std::string_view written = text.substr(piece.offset, piece.length);
    if (!is_thai_word_kind(piece.kind)) {
      ++k;
      previous_is_prefix = previous_is_abbreviation = false;
      if (piece.kind == SegmentKind::Space) continue;
      // A number is read out as one word (90 gâao-sìp), or as the exceptions say (555).
      if (piece.kind == SegmentKind::Number) {
        const std::u32string digits = decode_utf8(written).chars;
        std::vector<Pronunciation> read;
        if (const auto* found = exceptions.find(digits)) {
          read = *found;
        } else if (const auto words = number_words(digits); !words.empty()) {
          read.emplace_back();
          for (const auto& word : words) {
            const auto* known = exceptions.find(word);
            const Pronunciation part = known && known->size() == 1 ? known->front() : read_by_rules(word, exceptions);
            read.back().insert(read.back().end(), part.begin(), part.end());
          }
        }
        if (!read.empty()) {
          out.push_back({RomanizedWord::Kind::Thai, std::string(written), std::move(read)});
          continue;
        }
      }
      const auto kind = piece.kind == SegmentKind::Repeat        ? RomanizedWord::Kind::Repeat
                        : piece.kind == SegmentKind::Punctuation ? RomanizedWord::Kind::Punctuation
                                                                 : RomanizedWord::Kind::Other;
      out.push_back({kind, std::string(written), {}});
      continue;
    }
    // The longest run of Thai pieces that the exceptions know, else the piece alone.
    size_t last = k;
    const std::vector<Pronunciation>* known = nullptr;
    std::u32string joined;
    for (size_t m = k; m < spans.size() && is_thai_word_kind(spans[m].kind); ++m) {
      joined += decode_utf8(text.substr(spans[m].offset, spans[m].length)).chars;
      if (joined.size() > exceptions.longest()) break;
      if (const auto* found = exceptions.find(joined)) {
        known = found;
        last = m;
      }
    }
    const uint32_t end = spans[last].offset + spans[last].length;
    RomanizedWord word{RomanizedWord::Kind::Thai, std::string(text.substr(piece.offset, end - piece.offset)), {}};
    const bool follows = previous_thai_end == piece.offset;
    previous_thai_end = end;
    k = last + 1;
    if (known) {
      word.words = *known;
      if (follows && previous_is_prefix && word.words.size() == 1) {
        join_prefix(out.back(), word);
      } else {
        out.push_back(std::move(word));
      }
      previous_is_prefix = previous_is_abbreviation = false;
      continue;
    }
    const std::u32string letters = decode_utf8(written).chars;
    // Abbreviations one after another (พ.ร.บ.) are read as one word.
    if (is_abbreviation(letters)) {
      const bool joins = follows && previous_is_abbreviation && !out.empty();
      previous_is_abbreviation = true;
      previous_is_prefix = false;
      if (joins) {
        out.back().text += word.text;
        const Pronunciation more = read_abbreviation(letters);
        out.back().words.back().insert(out.back().words.back().end(), more.begin(), more.end());
      } else {
        word.words.push_back(read_abbreviation(letters));
        out.push_back(std::move(word));
      }
      continue;
    }
    previous_is_abbreviation = false;
    // A head noun naming the kind of thing is a word of its own (รถยนต์ rót
    // yon, ค่าปรับ khâa bpràp), as the course divides compounds.
    const std::u32string_view head = head_noun_of(letters);
    if (!head.empty()) {
      word.words.push_back(read_by_rules(head, exceptions));
      word.words.push_back(read_by_rules(std::u32string_view(letters).substr(head.size()), exceptions));
    } else {
      word.words.push_back(read_by_rules(letters, exceptions));
    }
    // A bound prefix makes one word with the word after it (ความ|ยินดี khwaam-yin-dii).
    if (follows && previous_is_prefix) {
      join_prefix(out.back(), word);
      previous_is_prefix = false;
      continue;
    }
    previous_is_prefix = word.words.size() == 1 && is_bound_prefix(letters);
    out.push_back(std::move(word));
  }
  return out;
}

std::string romanize(std::string_view text, const RomanizeOptions& options) {
  std::vector<std::string> words;
  std::optional<Pronunciation> repeated;  // the Thai word that ๆ repeats
  Pronunciation current;                  // that word with its repeats so far
  bool after_repeat = false;
  for (const RomanizedWord& piece : pronounce_text(text, options)) {
    // นี้ after a doubled time word joins it (เร็ว ๆ นี้ reo-reo-níi).
    if (after_repeat && piece.kind == RomanizedWord::Kind::Thai && piece.text == "นี้") {
      for (const Pronunciation& word : piece.words) current.insert(current.end(), word.begin(), word.end());
      words.back() = render_word(current, options.style);
      after_repeat = false;
      continue;
    }
    after_repeat = piece.kind == RomanizedWord::Kind::Repeat;
    switch (piece.kind) {
      case RomanizedWord::Kind::Thai:
        for (const Pronunciation& word : piece.words) {
          words.push_back(render_word(word, options.style));
          repeated = current = word;
        }
        break;
      case RomanizedWord::Kind::Repeat:
        if (repeated) {
          current.insert(current.end(), repeated->begin(), repeated->end());
          words.back() = render_word(current, options.style);
        }
        break;
      case RomanizedWord::Kind::Punctuation:
        if (words.empty()) words.push_back(piece.text);
        else words.back() += piece.text;
        break;
      case RomanizedWord::Kind::Other:
        words.push_back(piece.text);
        repeated.reset();
        break;
    }
  }
  std::string out;
  for (const auto& word : words) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

}  // namespace lomaru::thai
