#pragma once
// Thai word segmentation: maximal matching over Thai character clusters with
// the embedded lexicon. Among the ways to cover a run of Thai letters with
// lexicon words and unknown clusters, the segmenter takes the one with the
// fewest unknown clusters, then the fewest words, then the most frequent
// words. Text in other scripts, numbers, spaces, punctuation and emoji come
// out as segments of their own; concatenating the segments always gives the
// input back, byte for byte.
//
// A Segmenter is immutable once built: share it between threads freely.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/thai/lexicon.h"

namespace lomaru::thai {

enum class SegmentKind {
  ThaiWord,     // a lexicon word (with any repeated letters and ฯ it carries)
  ThaiUnknown,  // a run of Thai clusters the lexicon does not cover
  Latin,        // letters of other alphabets (brand names, English words)
  Number,       // digits, Arabic or Thai, with , . : between digits (1,000.50, 12:30)
  Space,        // a run of white space
  Punctuation,  // a run of one repeated punctuation or symbol character ("...", "!")
  Emoji,        // one emoji grapheme (with modifiers, ZWJ sequences, flags, keycaps)
  Repeat,       // ๆ (one or more)
  Other,        // anything else, one character at a time
};

struct Segment {
  uint32_t offset = 0;  // bytes into the input
  uint32_t length = 0;  // bytes
  SegmentKind kind = SegmentKind::Other;
};

class Segmenter {
 public:
  explicit Segmenter(const Lexicon& lexicon) : lexicon_(&lexicon) {}
  // Over the embedded lexicon.
  static const Segmenter& shared();

  std::vector<Segment> segment_spans(std::string_view text) const;
  std::vector<std::string> segment(std::string_view text) const;

 private:
  const Lexicon* lexicon_;
};

// The shared segmenter's segments of `text`.
std::vector<std::string> segment(std::string_view text);
std::vector<std::vector<std::string>> segment_batch(const std::vector<std::string>& texts);
// Thai words in `text`: known and unknown Thai segments (not ๆ, digits or other scripts).
size_t count_thai_words(std::string_view text);

bool is_thai_word_kind(SegmentKind kind);

}  // namespace lomaru::thai
