#include "host/asset_cache.h"

namespace lomaru::assets {

std::shared_ptr<const std::string> DecompressedCache::get(const Asset& asset) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = by_path_.find(asset.path); it != by_path_.end()) {
      order_.splice(order_.begin(), order_, it->second);
      return it->second->bytes;
    }
  }
  auto bytes = std::make_shared<const std::string>(AssetStore::decompress(asset));  // outside the lock
  if (bytes->size() > budget_) return bytes;
  std::lock_guard lock(mutex_);
  if (by_path_.count(asset.path)) return bytes;
  order_.push_front({asset.path, bytes});
  by_path_[asset.path] = order_.begin();
  used_ += bytes->size();
  while (used_ > budget_) {
    used_ -= order_.back().bytes->size();
    by_path_.erase(order_.back().path);
    order_.pop_back();
  }
  return bytes;
}

}  // namespace lomaru::assets
