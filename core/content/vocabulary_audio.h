#pragma once
// The recorded pronunciation of a vocabulary item: its audio id (from the
// normalised Thai text) and the download address of the audio object.
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace lomaru::content {

// Where the audio objects are stored. The bucket is a setting of the program.
struct AudioStorage {
  std::string origin = "https://firebasestorage.googleapis.com";
  std::string bucket = "lomaru-app.appspot.com";
};

// Trim, Unicode NFC, one blank for every run of white space.
std::string normalize_vocabulary_text(std::string_view thai);

// "vocab-" and the lower-case hexadecimal code points of the normalised text
// joined by "-" (น้ำ → vocab-e19-e49-e33). Empty text fails with
// "Cannot build vocabulary audio id for empty text."
Result<std::string> vocabulary_audio_id(std::string_view thai);

// "audio/vocabulary/words/" + id + ".opus"
std::string vocabulary_audio_object_path(std::string_view audio_id);

// origin + "/v0/b/" + bucket + "/o/" + the object path as one encoded component + "?alt=media"
Result<std::string> vocabulary_audio_url(std::string_view thai, const AudioStorage& storage);

// encodeURIComponent: everything but letters, digits and -_.!~*'() is %XX-encoded (UTF-8).
std::string encode_uri_component(std::string_view text);

}  // namespace lomaru::content
