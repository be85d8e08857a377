#pragma once
// Thai character clusters: a consonant with the vowels and marks written
// around it, which no word boundary may split (ก|ั or เ|ก never stands alone).
// The rules here are deliberately conservative: they forbid only the breaks
// that no Thai spelling allows, and leave every real choice to the lexicon.
// Pure functions; safe from any thread.
#include <cstdint>
#include <string_view>
#include <vector>

namespace lomaru::thai {

// True when a word may begin at text[i] (0 < i < text.size()), judged from the
// letters around it. Text outside Thai letters always allows the break.
bool cluster_break_allowed(std::u32string_view text, size_t i);

// The positions where clusters begin, then text.size(); empty for empty text.
std::vector<uint32_t> cluster_boundaries(std::u32string_view text);

}  // namespace lomaru::thai
