#include "core/thai/clusters.h"

#include "core/thai/thai_text.h"

namespace lomaru::thai {

namespace {

constexpr char32_t kMaiHanAkat = 0x0E31, kSaraI = 0x0E34, kSaraII = 0x0E35,
                   kSaraUe = 0x0E37, kSaraU = 0x0E38, kMaiTaiKhu = 0x0E47, kSaraE = 0x0E40,
                   kSaraAe = 0x0E41, kYoYak = 0x0E22, kOAng = 0x0E2D;

// The index of the last letter before i that is not a tone mark, or npos.
size_t previous_non_tone(std::u32string_view text, size_t i) {
  while (i > 0) {
    --i;
    if (!is_tone_mark(text[i])) return i;
  }
  return std::u32string_view::npos;
}

}  // namespace

bool cluster_break_allowed(std::u32string_view text, size_t i) {
  if (i == 0 || i >= text.size()) return true;
  const char32_t c = text[i];
  const char32_t before = text[i - 1];
  if (!is_thai_letter(c) || !is_thai_letter(before)) return true;
  // Marks and following vowels belong to the consonant before them, and a
  // leading vowel to the consonant after it.
  if (is_following_mark(c) || is_leading_vowel(before)) return false;
  if (!is_thai_consonant(c)) return true;
  // A consonant silenced by ์ (also over ิ or ุ: พันธุ์, ศาสตร์) ends the syllable before it.
  if (i + 1 < text.size() && text[i + 1] == kThanthakhat) return false;
  if (i + 2 < text.size() && text[i + 2] == kThanthakhat && (text[i + 1] == kSaraI || text[i + 1] == kSaraU))
    return false;
  const size_t p = previous_non_tone(text, i);
  if (p == std::u32string_view::npos) return true;
  const char32_t vowel = text[p];
  // ั needs a letter after it (ัน, ัว, ัย): that letter closes the syllable.
  if (vowel == kMaiHanAkat) return false;
  // The อ of –ือ and เ–ือ, the ย of เ–ีย.
  if (c == kOAng && vowel == kSaraUe) return false;
  if (c == kYoYak && vowel == kSaraII && p >= 2 && (text[p - 2] == kSaraE || (p >= 3 && text[p - 3] == kSaraE)))
    return false;
  // เ–็น, แ–็ง: the consonant after ็ under a leading vowel is the final.
  if (vowel == kMaiTaiKhu && p >= 2 && (text[p - 2] == kSaraE || text[p - 2] == kSaraAe)) return false;
  // เ–อ (เธอ, เจอ): the อ is the vowel.
  if (c == kOAng && p == i - 1 && p >= 1 && text[p - 1] == kSaraE && is_thai_consonant(vowel)) return false;
  return true;
}

std::vector<uint32_t> cluster_boundaries(std::u32string_view text) {
  std::vector<uint32_t> out;
  if (text.empty()) return out;
  out.push_back(0);
  for (size_t i = 1; i < text.size(); ++i)
    if (cluster_break_allowed(text, i)) out.push_back(static_cast<uint32_t>(i));
  out.push_back(static_cast<uint32_t>(text.size()));
  return out;
}

}  // namespace lomaru::thai
