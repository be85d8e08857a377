#pragma once
// The downloader of the content host's files (libcurl) and the host's address.
#include <optional>
#include <string>
#include <string_view>

#include "core/content/content_files.h"

namespace lomaru::content {

// The environment variable that names the content host the dictionary files
// come from, as an origin: "https://host[:port]". Plain "http://" is accepted
// only for the loopback address (a local server in tests and development).
inline constexpr const char* kContentHostVariable = "LOMARU_CONTENT_HOST";

// The origin in `text` without a trailing "/", or nothing when it is not an
// acceptable content host (another scheme, a path, a query, user info).
std::optional<std::string> content_host_origin(std::string_view text);

// The content host configured in the environment; empty when none (or an
// unacceptable one, which is logged).
std::string content_host_from_environment();

// Downloads over HTTPS (HTTP for loopback addresses only) with the request's
// time limit; a body longer than `max_bytes` is refused. Redirects are
// followed only to HTTPS addresses. Failures read
// "Content download failed (" + reason + ")".
ContentDownloader curl_downloader();

}  // namespace lomaru::content
