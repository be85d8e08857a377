#pragma once
#include <string>
#include <string_view>

namespace lomaru::assets {
// The registered type for a file name's extension, or from the content where
// the extension tells nothing.
std::string content_type_for(std::string_view path, std::string_view content);
}
