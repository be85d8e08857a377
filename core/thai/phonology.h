#pragma once
// The phonological core: Thai spelling → syllables → phonemes. A syllable is
// its initial (with an optional second consonant of a cluster), its vowel and
// length, its final and its tone; every romanization is rendered from these
// (romanization.h). Pure functions; safe from any thread.
#include <cstdint>
#include <string_view>
#include <vector>

namespace lomaru::thai {

enum class Tone : uint8_t { Mid, Low, Falling, High, Rising };

// Initial consonant phonemes; Glottal is the vowel carrier อ (no consonant heard).
enum class Phone : uint8_t { None, K, Kh, Ng, C, Ch, D, T, Th, N, B, P, Ph, F, M, Y, R, L, W, S, H, Glottal };

// Vowel qualities; ia, ʉa and ua are the diphthongs.
enum class Vowel : uint8_t { A, I, Ue, U, E, Ae, O, Aw, Oe, Ia, Uea, Ua };

// Finals as heard: stops k t p, nasals m n ŋ, and the glides w and j.
enum class Coda : uint8_t { None, K, T, P, M, N, Ng, W, J };

struct Syllable {
  Phone initial = Phone::Glottal;
  Phone second = Phone::None;  // r, l or w of a cluster (กร, คล, ขว)
  Vowel vowel = Vowel::A;
  bool long_vowel = false;  // diphthongs count as long
  Coda coda = Coda::None;
  Tone tone = Tone::Mid;
  bool operator==(const Syllable&) const = default;
};

using Pronunciation = std::vector<Syllable>;  // one word

// The pronunciation of one written word by the spelling rules alone: consonant
// classes, live and dead syllables, tone marks, leading ห and อ, true and false
// clusters, unwritten a and o, final consonant classes, ฤ and ฦ, letters
// silenced by ์. Letters that are not Thai are skipped. When the spelling
// allows several readings, the rules prefer written vowels to unwritten ones
// and fewer syllables to more.
Pronunciation pronounce_by_rules(std::u32string_view spelling);

// The same syllables with the stretch of the spelling each was read from,
// [begin, end) in code points. A final read again for the next syllable
// (ราชการ) ends its syllable's stretch before that letter; a syllable of an
// unwritten a before a leading vowel (เขมา) shares its syllable's stretch.
struct SpelledSyllable {
  Syllable syllable;
  size_t begin = 0, end = 0;
};
std::vector<SpelledSyllable> pronounce_by_rules_spelled(std::u32string_view spelling);

}  // namespace lomaru::thai
