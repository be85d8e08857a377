#include "core/thai/thai_text.h"

namespace lomaru::thai {

DecodedText decode_utf8(std::string_view text) {
  DecodedText out;
  out.chars.reserve(text.size());
  out.offsets.reserve(text.size() + 1);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  size_t i = 0;
  while (i < size) {
    const unsigned char b = bytes[i];
    char32_t c = 0xFFFD;
    size_t length = 1;
    if (b < 0x80) {
      c = b;
    } else {
      size_t need = 0;
      char32_t value = 0;
      char32_t minimum = 0;
      if ((b & 0xE0) == 0xC0) need = 1, value = b & 0x1F, minimum = 0x80;
      else if ((b & 0xF0) == 0xE0) need = 2, value = b & 0x0F, minimum = 0x800;
      else if ((b & 0xF8) == 0xF0) need = 3, value = b & 0x07, minimum = 0x10000;
      // The continuation bytes are at i + 1 … i + need.
      bool valid = need > 0 && i + need < size;
      if (valid) {
        for (size_t k = 1; k <= need; ++k) {
          if ((bytes[i + k] & 0xC0) != 0x80) {
            valid = false;
            break;
          }
          value = (value << 6) | (bytes[i + k] & 0x3F);
        }
      }
      // Overlong forms, surrogates and values past U+10FFFF are not text.
      if (valid && value >= minimum && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
        c = value;
        length = need + 1;
      }
    }
    out.chars.push_back(c);
    out.offsets.push_back(static_cast<uint32_t>(i));
    i += length;
  }
  out.offsets.push_back(static_cast<uint32_t>(size));
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

}  // namespace lomaru::thai
