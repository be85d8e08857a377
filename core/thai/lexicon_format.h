#pragma once
// The compiled lexicon's layout, shared by the builder (tools/) and the
// reader. A trie over Thai letters in breadth-first order, so that the
// children of a node are consecutive and the program uses the bytes as they
// are embedded, with no parsing at start.
//
//   char     magic[8]                 "LMRLEX1\0"
//   uint32   node_count, word_count
//   uint32   first_child[node_count + 1]   children of node n: first_child[n] .. first_child[n + 1] - 1
//   uint32   weight[node_count]            0: no word ends here; else 1 + the word's corpus count
//   uint8    label[node_count]             the letter on the edge into the node (see letter_code)
//
// Little-endian; node 0 is the root. Children are sorted by label.
#include <cstdint>

namespace lomaru::thai::lexicon_format {

inline constexpr char kMagic[8] = {'L', 'M', 'R', 'L', 'E', 'X', '1', '\0'};
inline constexpr uint32_t kHeaderSize = 16;

// Thai letters U+0E01 … U+0E5B as 1 … 0x5B; 0 for anything else (no word has it).
inline uint8_t letter_code(char32_t c) {
  return (c >= 0x0E01 && c <= 0x0E5B) ? static_cast<uint8_t>(c - 0x0E00) : 0;
}

}  // namespace lomaru::thai::lexicon_format
