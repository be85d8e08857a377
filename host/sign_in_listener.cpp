#include "host/sign_in_listener.h"

namespace lomaru::host {

namespace {
// Decodes one UTF-8 code point at `i`; returns false on a malformed sequence.
bool next_code_point(const std::string& text, size_t& i, uint32_t& cp) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
  if (length == 0 || i + length > text.size()) return false;
  cp = length == 1 ? lead : lead & (0xff >> (length + 1));
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return false;
    cp = (cp << 6) | (byte(i + k) & 0x3f);
  }
  i += length;
  return true;
}
}  // namespace

bool is_acceptable_done_url(const std::string& done_url) {
  if (done_url.rfind("https://", 0) != 0) return false;
  for (size_t i = 0; i < done_url.size();) {
    uint32_t cp = 0;
    if (!next_code_point(done_url, i, cp)) return false;
    if (cp < 32 || (cp >= 127 && cp <= 159)) return false;
  }
  return true;
}

Result<uint16_t> start_sign_in_listener(const std::string&, EventHub&, Window*) {
  return Error{"unavailable", "Browser sign-in is not available yet."};
}

}  // namespace lomaru::host
