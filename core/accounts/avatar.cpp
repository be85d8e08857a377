#include "core/accounts/avatar.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/store/blob_store.h"

namespace lomaru::accounts {
namespace {

constexpr std::string_view kDefaultDir = "/images/avatars/";
constexpr std::string_view kSeasonalDir = "/images/avatars-christmas/";
constexpr std::array<std::string_view, 7> kAvatarFiles = {"avatar1.png", "avatar2.jpg", "avatar3.jpg", "avatar4.jpg",
                                                           "avatar5.jpg", "avatar6.jpg", "avatar7.jpg"};

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool is_avatar_file(std::string_view name) {
  return std::find(kAvatarFiles.begin(), kAvatarFiles.end(), name) != kAvatarFiles.end();
}

std::string text_field(const Json& profile, const char* name) {
  if (!profile.is_object()) return "";
  auto found = profile.find(name);
  return found != profile.end() && found->is_string() ? found->get<std::string>() : "";
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool seasonal_avatars_active(const CivilDate& today) { return today.month == 12 && today.day >= 15 && today.day <= 25; }

std::vector<std::string> default_avatars(bool seasonal) {
  std::vector<std::string> paths;
  for (std::string_view file : kAvatarFiles) paths.push_back(std::string(seasonal ? kSeasonalDir : kDefaultDir) + std::string(file));
  return paths;
}

std::optional<std::string> profile_avatar_source(const Json& profile) {
  for (const char* field : {"fallbackAvatar", "customPhotoURL", "photoURL"}) {
    std::string value = text_field(profile, field);
    if (!value.empty()) return value;
  }
  return std::nullopt;
}

std::optional<std::string> resolved_avatar_url(std::string_view source, bool seasonal) {
  if (source.empty()) return std::nullopt;
  const std::string lowered = lower(source.substr(0, 8));
  if (lowered.starts_with("http://") || lowered.starts_with("https://") || source.starts_with("data:") ||
      source.starts_with("blob:"))
    return std::string(source);

  const size_t query_at = source.find('?');
  std::string path(source.substr(0, query_at));
  const std::string query = query_at == std::string_view::npos ? "" : std::string(source.substr(query_at));

  // The older addresses at the root stand for the same files.
  if (path.size() > 1 && path.front() == '/' && is_avatar_file(std::string_view(path).substr(1)))
    path = std::string(kDefaultDir) + path.substr(1);

  std::optional<std::string> file;
  if (path.starts_with(kDefaultDir) && is_avatar_file(std::string_view(path).substr(kDefaultDir.size())))
    file = path.substr(kDefaultDir.size());
  else if (path.starts_with(kSeasonalDir) && is_avatar_file(std::string_view(path).substr(kSeasonalDir.size())))
    file = path.substr(kSeasonalDir.size());

  if (file) {
    std::string url = std::string(seasonal ? kSeasonalDir : kDefaultDir) + *file + query;
    url += query.empty() ? '?' : '&';
    url += "v=";
    url += kAvatarVersion;
    return url;
  }
  if (path.starts_with("/images/avatars")) return std::nullopt;
  return std::string(source);
}

std::string profile_avatar_url(const Json& profile, bool seasonal) {
  if (auto source = profile_avatar_source(profile))
    if (auto url = resolved_avatar_url(*source, seasonal)) return *url;
  return *resolved_avatar_url(default_avatars(seasonal).front(), seasonal);
}

std::vector<AvatarChoice> avatar_choices(const Json& profile, bool seasonal) {
  std::vector<AvatarChoice> choices;
  auto add = [&](const std::string& source, const char* kind) {
    if (source.empty()) return;
    for (const auto& choice : choices)
      if (choice.source == source) return;
    auto url = resolved_avatar_url(source, seasonal);
    if (!url) return;
    choices.push_back(AvatarChoice{source, *url, kind});
  };
  add(text_field(profile, "customPhotoURL"), "custom");
  add(text_field(profile, "photoURL"), "account");
  for (const auto& path : default_avatars(seasonal)) add(path, "default");
  return choices;
}

std::string avatar_object_path(const std::string& uid, std::string_view file_name, std::string_view media_type) {
  std::string extension;
  const size_t dot = file_name.rfind('.');
  const std::string own = dot == std::string_view::npos ? "" : lower(file_name.substr(dot + 1));
  if (own == "jpg" || own == "jpeg") extension = "jpg";
  else if (own == "png" || own == "webp") extension = own;
  else if (lower(media_type) == "image/png") extension = "png";
  else if (lower(media_type) == "image/webp") extension = "webp";
  else extension = "jpg";
  return "profile-photos/" + uid + "/avatar." + extension;
}

Status check_avatar_upload(std::string_view bytes, std::string_view media_type) {
  if (bytes.size() > kMaxAvatarBytes) return Error{"invalid-argument", "Profile photo too large"};
  const std::string type = lower(media_type);
  auto starts = [&](std::string_view magic, size_t at = 0) {
    return bytes.size() >= at + magic.size() && bytes.substr(at, magic.size()) == magic;
  };
  const bool picture = starts("\x89PNG\r\n\x1a\n") || starts("\xFF\xD8\xFF") ||
                       (starts("RIFF") && starts("WEBP", 8)) || starts("GIF87a") || starts("GIF89a");
  if (!type.starts_with("image/") || !picture)
    return Error{"invalid-argument", "The chosen file is not a picture. Choose a PNG, JPEG, WebP or GIF image."};
  return ok_status();
}

Result<std::string> avatar_object_of_url(std::string_view url) {
  const Error invalid{"invalid-argument", "Invalid profile photo URL"};
  if (url.starts_with("gs://")) {
    const size_t slash = url.find('/', 5);
    if (slash == std::string_view::npos || slash + 1 >= url.size()) return invalid;
    return std::string(url.substr(slash + 1));
  }
  if (url.starts_with(store::BlobStore::kDownloadPrefix)) {
    std::string_view rest = url.substr(std::string_view(store::BlobStore::kDownloadPrefix).size());
    auto path = store::BlobStore::path_from_url(rest.substr(0, rest.find_first_of("?#")));
    if (!path) return invalid;
    return path.value();
  }
  const size_t marker = url.find("/o/");
  if (marker == std::string_view::npos) return invalid;
  std::string_view encoded = url.substr(marker + 3);
  encoded = encoded.substr(0, encoded.find_first_of("?#"));
  std::string decoded;
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%' && i + 2 < encoded.size() && hex_value(encoded[i + 1]) >= 0 && hex_value(encoded[i + 2]) >= 0) {
      decoded += static_cast<char>(hex_value(encoded[i + 1]) * 16 + hex_value(encoded[i + 2]));
      i += 2;
    } else {
      decoded += encoded[i];
    }
  }
  if (decoded.empty()) return invalid;
  return decoded;
}

}  // namespace lomaru::accounts
