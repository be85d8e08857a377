#pragma once
// Code points of UTF-8 text with their byte offsets, and the Thai character
// classes the segmenter and the phonological core share. Pure functions; safe
// from any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lomaru::thai {

// Text decoded to code points, each with the byte offset where it starts, so
// that pieces of the decoded text map back to the exact input bytes. A byte
// that is not valid UTF-8 becomes U+FFFD covering that one byte.
struct DecodedText {
  std::u32string chars;
  std::vector<uint32_t> offsets;  // chars.size() + 1 entries; the last is the input's length
};

DecodedText decode_utf8(std::string_view text);
std::string encode_utf8(std::u32string_view text);
void append_utf8(std::string& out, char32_t c);

inline bool is_thai(char32_t c) { return c >= 0x0E01 && c <= 0x0E5B; }
inline bool is_thai_consonant(char32_t c) { return c >= 0x0E01 && c <= 0x0E2E; }
inline bool is_thai_digit(char32_t c) { return c >= 0x0E50 && c <= 0x0E59; }
// เ แ โ ใ ไ: written before the consonant they follow in speech.
inline bool is_leading_vowel(char32_t c) { return c >= 0x0E40 && c <= 0x0E44; }
inline bool is_tone_mark(char32_t c) { return c >= 0x0E48 && c <= 0x0E4B; }
// Vowels and marks that are written after (above, below or beside) a
// consonant and can never begin a cluster: ะ ั า ำ ิ ี ึ ื ุ ู ฺ ๅ ็ ่ ้ ๊ ๋ ์ ํ ๎.
inline bool is_following_mark(char32_t c) {
  return (c >= 0x0E30 && c <= 0x0E3A) || c == 0x0E45 || (c >= 0x0E47 && c <= 0x0E4E);
}
// Letters of Thai words (not digits, ๆ, ฯ or the currency sign).
inline bool is_thai_letter(char32_t c) {
  return (c >= 0x0E01 && c <= 0x0E2E) || (c >= 0x0E30 && c <= 0x0E3A) || (c >= 0x0E40 && c <= 0x0E45) ||
         (c >= 0x0E47 && c <= 0x0E4E);
}
inline constexpr char32_t kMaiYamok = 0x0E46;  // ๆ, repeat the word before
inline constexpr char32_t kPaiyannoi = 0x0E2F;  // ฯ, abbreviation
inline constexpr char32_t kThanthakhat = 0x0E4C;  // ์, the letter it sits on is silent

}  // namespace lomaru::thai
