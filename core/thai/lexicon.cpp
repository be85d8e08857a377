#include "core/thai/lexicon.h"

#include <cstring>
#include <stdexcept>

extern "C" const uint8_t lomaru_thai_lexicon_begin[];
extern "C" const uint8_t lomaru_thai_lexicon_end[];

namespace lomaru::thai {

Result<Lexicon> Lexicon::from_bytes(std::span<const uint8_t> bytes) {
  const Error malformed{"invalid-data", "The Thai lexicon is damaged."};
  if (bytes.size() < lexicon_format::kHeaderSize ||
      std::memcmp(bytes.data(), lexicon_format::kMagic, sizeof lexicon_format::kMagic) != 0 ||
      reinterpret_cast<uintptr_t>(bytes.data()) % alignof(uint32_t) != 0)
    return malformed;
  uint32_t counts[2];
  std::memcpy(counts, bytes.data() + 8, sizeof counts);
  const uint64_t nodes = counts[0];
  const uint64_t needed = lexicon_format::kHeaderSize + 4 * (nodes + 1) + 4 * nodes + nodes;
  if (nodes == 0 || bytes.size() < needed) return malformed;
  Lexicon lexicon;
  lexicon.node_count_ = counts[0];
  lexicon.word_count_ = counts[1];
  const uint8_t* at = bytes.data() + lexicon_format::kHeaderSize;
  lexicon.first_child_ = reinterpret_cast<const uint32_t*>(at);
  at += 4 * (nodes + 1);
  lexicon.weight_ = reinterpret_cast<const uint32_t*>(at);
  at += 4 * nodes;
  lexicon.label_ = at;
  // Every child range must lie inside the node array, or a lookup could read past it.
  if (lexicon.first_child_[nodes] > nodes) return malformed;
  for (uint64_t n = 0; n < nodes; ++n)
    if (lexicon.first_child_[n] > lexicon.first_child_[n + 1]) return malformed;
  return lexicon;
}

std::span<const uint8_t> Lexicon::embedded_bytes() { return {lomaru_thai_lexicon_begin, lomaru_thai_lexicon_end}; }

const Lexicon& Lexicon::embedded() {
  static const Lexicon lexicon = [] {
    auto loaded = from_bytes(embedded_bytes());
    // The bytes are produced by the build; damage here is a build fault.
    if (!loaded) throw std::logic_error(loaded.error().message);
    return std::move(loaded).value();
  }();
  return lexicon;
}

uint32_t Lexicon::weight(std::u32string_view word) const {
  uint32_t node = 0;
  for (char32_t c : word) {
    node = child(node, lexicon_format::letter_code(c));
    if (node == 0) return 0;
  }
  return node == 0 ? 0 : weight_[node];
}

}  // namespace lomaru::thai
