// The asset pack linked into the program (see embedded_assets.S.in).
#include <stdexcept>

#include "host/asset_store.h"

extern "C" {
extern const char lomaru_assets_begin[];
extern const char lomaru_assets_end[];
}

namespace lomaru::assets {

const AssetStore& AssetStore::embedded() {
  static const AssetStore store = [] {
    auto loaded = from_pack({lomaru_assets_begin, static_cast<size_t>(lomaru_assets_end - lomaru_assets_begin)});
    if (!loaded) throw std::runtime_error(loaded.error().message);
    return std::move(loaded).value();
  }();
  return store;
}

}  // namespace lomaru::assets
