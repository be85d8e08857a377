// Lets the core read the content files embedded in this program (the
// curriculum databases under assets/databases/).
#include <stdexcept>

#include "core/content/content_runtime.h"
#include "host/asset_store.h"

namespace {
const bool registered = [] {
  lomaru::content::set_embedded_asset_reader([](std::string_view path) -> std::optional<std::string> {
    const auto& store = lomaru::assets::AssetStore::embedded();
    const lomaru::assets::Asset* asset = store.find(path);
    if (!asset) return std::nullopt;
    try {
      return lomaru::assets::AssetStore::decompress(*asset);
    } catch (const std::exception&) {
      return std::nullopt;  // a damaged asset is as good as a missing one
    }
  });
  return true;
}();
}  // namespace
