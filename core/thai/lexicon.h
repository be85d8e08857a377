#pragma once
// The Thai word list with corpus counts, compiled at build time into a trie
// (lexicon_format.h) and embedded in the program. A Lexicon is a read-only
// view over those bytes: safe to share between threads.
#include <cstdint>
#include <span>
#include <string_view>

#include "core/base/result.h"
#include "core/thai/lexicon_format.h"

namespace lomaru::thai {

class Lexicon {
 public:
  // Checks the header and the array sizes; the bytes must outlive the view
  // and be 4-byte aligned.
  static Result<Lexicon> from_bytes(std::span<const uint8_t> bytes);
  // The lexicon compiled into the program (checked once, on first use).
  static const Lexicon& embedded();
  static std::span<const uint8_t> embedded_bytes();

  size_t word_count() const { return word_count_; }
  size_t node_count() const { return node_count_; }

  // 0 when `word` is not in the lexicon, else 1 + its corpus count.
  uint32_t weight(std::u32string_view word) const;
  bool contains(std::u32string_view word) const { return weight(word) != 0; }

  // Calls found(length, weight) for every word that `text` begins with, shortest first.
  template <typename Found>
  void for_each_prefix(std::u32string_view text, Found&& found) const {
    uint32_t node = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      node = child(node, lexicon_format::letter_code(text[i]));
      if (node == 0) return;
      if (weight_[node] != 0) found(i + 1, weight_[node]);
    }
  }

 private:
  // The child of `node` on letter `code`, or 0 (the root is never a child).
  uint32_t child(uint32_t node, uint8_t code) const {
    if (code == 0) return 0;
    uint32_t low = first_child_[node], high = first_child_[node + 1];
    while (low < high) {
      const uint32_t mid = (low + high) / 2;
      if (label_[mid] < code) low = mid + 1;
      else high = mid;
    }
    return (low < first_child_[node + 1] && label_[low] == code) ? low : 0;
  }

  const uint32_t* first_child_ = nullptr;
  const uint32_t* weight_ = nullptr;
  const uint8_t* label_ = nullptr;
  uint32_t node_count_ = 0;
  uint32_t word_count_ = 0;
};

}  // namespace lomaru::thai
