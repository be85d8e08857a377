#include "core/thai/segmenter.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/thai/clusters.h"
#include "core/thai/thai_text.h"

namespace lomaru::thai {

namespace {

bool is_space(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0x200B ||
         (c > 0x7F && u_isUWhiteSpace(static_cast<UChar32>(c)));
}

bool is_digit(char32_t c) { return (c >= '0' && c <= '9') || is_thai_digit(c); }

// Combining marks of other scripts; Thai marks belong to Thai clusters, and
// one with no consonant before it starts a piece of its own rather than
// joining a Latin word or an emoji.
bool is_combining(char32_t c) {
  if (c < 0x300 || is_thai(c)) return false;
  const auto category = u_charType(static_cast<UChar32>(c));
  return category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_COMBINING_SPACING_MARK;
}

// Joins the emoji before it: variation selectors, skin tones, keycap, tags.
bool is_emoji_modifier(char32_t c) {
  return c == 0xFE0F || c == 0xFE0E || (c >= 0x1F3FB && c <= 0x1F3FF) || c == 0x20E3 ||
         (c >= 0xE0020 && c <= 0xE007F);
}

bool is_pictographic(char32_t c) {
  return c >= 0xA9 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EXTENDED_PICTOGRAPHIC);
}

bool is_regional_indicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

bool is_other_letter(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return !is_thai(c) && u_isalpha(static_cast<UChar32>(c));
}

bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The end of the word in another alphabet that starts at i: letters with
// their marks, ASCII digits (GOT7), and apostrophes inside (don't, Kiehl’s).
size_t latin_end(std::u32string_view s, size_t i) {
  size_t j = i;
  for (;;) {
    while (j < s.size() && (is_other_letter(s[j]) || is_combining(s[j]) || (s[j] >= '0' && s[j] <= '9'))) ++j;
    if (j + 1 < s.size() && (s[j] == '\'' || s[j] == 0x2019) && is_other_letter(s[j + 1])) {
      j += 1;
      continue;
    }
    return j;
  }
}

// One to four Thai consonants and nothing else (น, รพ, กทม): an abbreviation
// when a full stop follows. Thai ends sentences with a space, not a full stop,
// so the few words spelled without a vowel letter (ผม.) rarely meet one.
bool is_abbreviation(std::string_view piece) {
  const auto letters = decode_utf8(piece).chars;
  if (letters.empty() || letters.size() > 4) return false;
  for (char32_t c : letters)
    if (!is_thai_consonant(c)) return false;
  return true;
}

// The end of the emoji grapheme that starts at i.
size_t emoji_end(std::u32string_view s, size_t i) {
  if (is_regional_indicator(s[i])) return (i + 1 < s.size() && is_regional_indicator(s[i + 1])) ? i + 2 : i + 1;
  size_t j = i + 1;
  for (;;) {
    while (j < s.size() && (is_emoji_modifier(s[j]) || is_combining(s[j]))) ++j;
    if (j + 1 < s.size() && s[j] == 0x200D && is_pictographic(s[j + 1])) {
      j += 2;
      continue;
    }
    return j;
  }
}

// A one-cluster lexicon word rarer than this beside unknown letters is taken
// for part of the unknown word.
constexpr uint32_t kChanceWordWeight = 100;

// One consonant, with at most a tone mark or ์ on it.
bool is_bare_consonant(std::u32string_view piece) {
  if (piece.empty() || !is_thai_consonant(piece[0])) return false;
  for (size_t i = 1; i < piece.size(); ++i)
    if (!is_tone_mark(piece[i]) && piece[i] != kThanthakhat) return false;
  return true;
}

// Words of one Thai run, by dynamic programming over cluster boundaries.
class ThaiRun {
 public:
  ThaiRun(const Lexicon& lexicon, std::u32string_view run) : lexicon_(lexicon), original_(run) {}

  // Appends the run's pieces to `ends` (cleared first), each as its end index in the run and its kind.
  void split(std::vector<std::pair<uint32_t, SegmentKind>>& ends) {
    ends.clear();
    compress();
    const size_t n = text_.size();
    std::vector<bool> boundary(n + 1, false);
    for (uint32_t b : cluster_boundaries(text_)) boundary[b] = true;
    // ฯ abbreviates the word before it and stays with it.
    for (size_t i = 1; i < n; ++i)
      if (text_[i] == kPaiyannoi) boundary[i] = false;

    struct Cost {
      int unknown = std::numeric_limits<int>::max() / 2;
      int words = 0;
      double rarity = 0;  // minus the summed log weights: lower is more frequent
      bool operator<(const Cost& o) const {
        if (unknown != o.unknown) return unknown < o.unknown;
        if (words != o.words) return words < o.words;
        return rarity < o.rarity;
      }
    };
    struct Back {
      uint32_t from = 0;
      uint8_t from_state = 0;
    };
    // State 0: the last piece is a word; 1: it is an unknown cluster (which
    // joins the unknown run before it without counting a new word).
    std::vector<Cost> best(2 * (n + 1));
    std::vector<Back> back(2 * (n + 1));
    best[0] = Cost{0, 0, 0};
    for (size_t i = 0; i < n; ++i) {
      if (!boundary[i]) continue;
      for (int s = 0; s < 2; ++s) {
        const Cost here = best[2 * i + s];
        if (here.unknown >= std::numeric_limits<int>::max() / 2) continue;
        lexicon_.for_each_prefix(std::u32string_view(text_).substr(i), [&](size_t length, uint32_t weight) {
          const size_t j = i + length;
          if (!boundary[j]) return;
          Cost next{here.unknown, here.words + 1, here.rarity - std::log(static_cast<double>(weight))};
          if (next < best[2 * j]) {
            best[2 * j] = next;
            back[2 * j] = {static_cast<uint32_t>(i), static_cast<uint8_t>(s)};
          }
        });
        size_t j = i + 1;
        while (!boundary[j]) ++j;
        Cost next{here.unknown + 1, here.words + (s == 1 ? 0 : 1), here.rarity};
        if (next < best[2 * j + 1]) {
          best[2 * j + 1] = next;
          back[2 * j + 1] = {static_cast<uint32_t>(i), static_cast<uint8_t>(s)};
        }
      }
    }
    struct Piece {
      uint32_t end;  // in the compressed text
      SegmentKind kind;
    };
    std::vector<Piece> pieces;
    for (size_t at = n, state = best[2 * n + 1] < best[2 * n] ? 1 : 0; at > 0;) {
      const Back b = back[2 * at + state];
      pieces.push_back({static_cast<uint32_t>(at), state == 1 ? SegmentKind::ThaiUnknown : SegmentKind::ThaiWord});
      at = b.from;
      state = b.from_state;
    }
    std::reverse(pieces.begin(), pieces.end());
    auto begin_of = [&](size_t k) -> uint32_t { return k == 0 ? 0 : pieces[k - 1].end; };
    auto text_of = [&](size_t k) { return std::u32string_view(text_).substr(begin_of(k), pieces[k].end - begin_of(k)); };
    auto unknown = [&](size_t k) { return k < pieces.size() && pieces[k].kind == SegmentKind::ThaiUnknown; };
    // Pieces the lexicon matched only by chance next to an unknown run belong
    // to it. First a rare one-cluster word beside unknown letters is part of
    // a name (ชญานิศ); then a lone consonant, unknown or a word (ณ, ธ) beside
    // unknown letters, is a final written loosely (แม่ง, คุน) or the final of
    // the name's syllable before it (ปุ|ณ|ยวีร์ is one name, ปุณยวีร์).
    for (size_t k = 0; k < pieces.size(); ++k) {
      if (!unknown(k) && (unknown(k + 1) || (k > 0 && unknown(k - 1))) && cluster_boundaries(text_of(k)).size() == 2 &&
          lexicon_.weight(text_of(k)) < kChanceWordWeight)
        pieces[k].kind = SegmentKind::ThaiUnknown;
    }
    for (size_t k = 0; k < pieces.size(); ++k) {
      const bool lone = is_bare_consonant(text_of(k)) &&
                        (unknown(k) || unknown(k + 1) || (k > 0 && unknown(k - 1)));
      if (lone) pieces[k].kind = SegmentKind::ThaiUnknown;
      // The lone consonant closes the word before it when that one ends in a
      // vowel or a common word follows; else it begins the one after it.
      const bool weak_next = k + 1 < pieces.size() &&
                             (unknown(k + 1) || lexicon_.weight(text_of(k + 1)) < kChanceWordWeight);
      if (lone && k > 0 && (!is_thai_consonant(text_of(k - 1).back()) || !weak_next)) {
        pieces[k - 1] = {pieces[k].end, SegmentKind::ThaiUnknown};
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(k));
        --k;
      } else if (lone && k + 1 < pieces.size()) {
        pieces[k + 1].kind = SegmentKind::ThaiUnknown;
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(k));
        --k;
      }
    }
    // Unknown pieces that follow one another make one piece.
    for (const Piece& piece : pieces) {
      if (!ends.empty() && piece.kind == SegmentKind::ThaiUnknown && ends.back().second == SegmentKind::ThaiUnknown)
        ends.back().first = original_end(piece.end);
      else
        ends.emplace_back(original_end(piece.end), piece.kind);
    }
  }

 private:
  // Letters repeated three times or more (มากกกก, ค่าาาา) stand for one:
  // the segmenter matches the one and the repeats stay in its segment.
  void compress() {
    text_.clear();
    end_.clear();
    for (size_t i = 0; i < original_.size();) {
      size_t j = i + 1;
      while (j < original_.size() && original_[j] == original_[i]) ++j;
      if (j - i >= 3) {
        text_ += original_[i];
        end_.push_back(static_cast<uint32_t>(j));
      } else {
        for (size_t k = i; k < j; ++k) {
          text_ += original_[k];
          end_.push_back(static_cast<uint32_t>(k + 1));
        }
      }
      i = j;
    }
  }
  uint32_t original_end(size_t compressed_end) const {
    return compressed_end == 0 ? 0 : end_[compressed_end - 1];
  }

  const Lexicon& lexicon_;
  std::u32string_view original_;
  std::u32string text_;
  std::vector<uint32_t> end_;  // original end of each compressed letter
};

}  // namespace

bool is_thai_word_kind(SegmentKind kind) { return kind == SegmentKind::ThaiWord || kind == SegmentKind::ThaiUnknown; }

const Segmenter& Segmenter::shared() {
  static const Segmenter segmenter(Lexicon::embedded());
  return segmenter;
}

std::vector<Segment> Segmenter::segment_spans(std::string_view text) const {
  const DecodedText decoded = decode_utf8(text);
  const std::u32string_view s = decoded.chars;
  std::vector<Segment> out;
  auto emit = [&](size_t begin, size_t end, SegmentKind kind) {
    out.push_back({decoded.offsets[begin], decoded.offsets[end] - decoded.offsets[begin], kind});
  };
  std::vector<std::pair<uint32_t, SegmentKind>> pieces;
  size_t i = 0;
  while (i < s.size()) {
    const char32_t c = s[i];
    size_t j = i + 1;
    if (c == kPaiyannoi && s.substr(i, 3) == U"ฯลฯ") {
      j = i + 3;  // "and so on", one sign
      emit(i, j, SegmentKind::Punctuation);
    } else if (is_thai_letter(c)) {
      while (j < s.size() && (is_thai_letter(s[j]) || s[j] == kPaiyannoi)) ++j;
      pieces.clear();
      ThaiRun run(*lexicon_, s.substr(i, j - i));
      run.split(pieces);
      size_t begin = i;
      for (const auto& [end, kind] : pieces) {
        emit(begin, i + end, kind);
        begin = i + end;
      }
    } else if (is_space(c)) {
      while (j < s.size() && is_space(s[j])) ++j;
      emit(i, j, SegmentKind::Space);
    } else if (c == kMaiYamok) {
      emit(i, j, SegmentKind::Repeat);  // each ๆ repeats the word before it: ดี|ๆ|ๆ
    } else if (is_digit(c) && !(j < s.size() && (s[j] == 0xFE0F || s[j] == 0x20E3))) {
      for (;;) {
        while (j < s.size() && is_digit(s[j])) ++j;
        if (j + 1 < s.size() && (s[j] == ',' || s[j] == '.' || s[j] == ':') && is_digit(s[j + 1])) {
          j += 1;
          continue;
        }
        break;
      }
      // Digits run on into Latin letters as one name (4u2, GOT7 below).
      if (j < s.size() && is_ascii_letter(s[j])) {
        j = latin_end(s, j);
        emit(i, j, SegmentKind::Latin);
      } else {
        emit(i, j, SegmentKind::Number);
      }
    } else if (is_pictographic(c) || is_regional_indicator(c) || is_digit(c) || c == '#' || c == '*') {
      // Digits, # and * reach here only as keycaps; a lone # or * is punctuation.
      j = emoji_end(s, i);
      if ((c == '#' || c == '*') && j == i + 1) {
        while (j < s.size() && s[j] == c) ++j;
        emit(i, j, SegmentKind::Punctuation);
      } else {
        emit(i, j, SegmentKind::Emoji);
      }
    } else if (is_other_letter(c)) {
      j = latin_end(s, i);
      emit(i, j, SegmentKind::Latin);
    } else if (is_following_mark(c) || is_combining(c)) {
      // A mark with no letter of its own (after an emoji, a space or at the start) joins what it follows.
      while (j < s.size() && (is_following_mark(s[j]) || is_combining(s[j]))) ++j;
      if (!out.empty() && out.back().kind != SegmentKind::Space) {
        out.back().length = decoded.offsets[j] - out.back().offset;
      } else {
        emit(i, j, SegmentKind::Other);
      }
    } else if (u_ispunct(static_cast<UChar32>(c)) || (c < 0x80 && c > 0x20) ||
               u_charType(static_cast<UChar32>(c)) == U_MATH_SYMBOL ||
               u_charType(static_cast<UChar32>(c)) == U_CURRENCY_SYMBOL ||
               u_charType(static_cast<UChar32>(c)) == U_OTHER_SYMBOL) {
      if (c == '.' && !out.empty() && is_thai_word_kind(out.back().kind) &&
          is_abbreviation(text.substr(out.back().offset, out.back().length))) {
        // รพ. กทม. น.: the full stop belongs to the abbreviation.
        out.back().length += 1;
        out.back().kind = SegmentKind::ThaiWord;
      } else {
        // An ellipsis is one piece; other marks stand one by one (!|!).
        if (c == '.')
          while (j < s.size() && s[j] == c) ++j;
        emit(i, j, SegmentKind::Punctuation);
      }
    } else {
      while (j < s.size() && is_combining(s[j])) ++j;
      emit(i, j, SegmentKind::Other);
    }
    i = j;
  }
  return out;
}

std::vector<std::string> Segmenter::segment(std::string_view text) const {
  std::vector<std::string> out;
  for (const Segment& piece : segment_spans(text)) out.emplace_back(text.substr(piece.offset, piece.length));
  return out;
}

std::vector<std::string> segment(std::string_view text) { return Segmenter::shared().segment(text); }

std::vector<std::vector<std::string>> segment_batch(const std::vector<std::string>& texts) {
  std::vector<std::vector<std::string>> out;
  out.reserve(texts.size());
  for (const auto& text : texts) out.push_back(segment(text));
  return out;
}

size_t count_thai_words(std::string_view text) {
  size_t count = 0;
  for (const Segment& piece : Segmenter::shared().segment_spans(text))
    if (is_thai_word_kind(piece.kind)) ++count;
  return count;
}

}  // namespace lomaru::thai
