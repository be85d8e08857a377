#include "core/content/vocabulary_audio.h"
#include "core/base/percent_encoding.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdio>

namespace lomaru::content {

std::string normalize_vocabulary_text(std::string_view thai) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(thai.data(), static_cast<int32_t>(thai.size())));
  if (U_SUCCESS(status)) {
    icu::UnicodeString normalized = nfc->normalize(text, status);
    if (U_SUCCESS(status)) text = normalized;
  }
  icu::UnicodeString collapsed;
  bool pending_blank = false;
  for (int32_t i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    i += U16_LENGTH(c);
    if (u_isUWhiteSpace(c)) {
      pending_blank = !collapsed.isEmpty();
      continue;
    }
    if (pending_blank) collapsed.append(static_cast<UChar>(' '));
    pending_blank = false;
    collapsed.append(c);
  }
  std::string out;
  collapsed.toUTF8String(out);
  return out;
}

Result<std::string> vocabulary_audio_id(std::string_view thai) {
  const std::string normalized = normalize_vocabulary_text(thai);
  if (normalized.empty()) return Error{"invalid-argument", "Cannot build vocabulary audio id for empty text."};
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(normalized);
  std::string id = "vocab";
  for (int32_t i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    i += U16_LENGTH(c);
    char hex[16];
    std::snprintf(hex, sizeof hex, "-%x", static_cast<unsigned>(c));
    id += hex;
  }
  return id;
}

std::string vocabulary_audio_object_path(std::string_view audio_id) {
  return "audio/vocabulary/words/" + std::string(audio_id) + ".opus";
}

std::string encode_uri_component(std::string_view text) { return percent_encode(text, "-_.!~*'()"); }

Result<std::string> vocabulary_audio_url(std::string_view thai, const AudioStorage& storage) {
  auto id = vocabulary_audio_id(thai);
  if (!id) return id.error();
  return storage.origin + "/v0/b/" + storage.bucket + "/o/" +
         encode_uri_component(vocabulary_audio_object_path(id.value())) + "?alt=media";
}

}  // namespace lomaru::content
