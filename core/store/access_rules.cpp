#include "core/store/access_rules.h"

#include <mutex>

namespace lomaru::store {

namespace {
std::vector<std::string_view> segments_of(std::string_view path) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const size_t end = slash == std::string_view::npos ? path.size() : slash;
    out.push_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}
}  // namespace

AccessRules::AccessRules() { collections_["users"] = CollectionRule{Audience::Owner, Audience::Owner, nullptr}; }

Error AccessRules::denied() { return Error{"permission-denied", "Missing or insufficient permissions."}; }

void AccessRules::open_collection(const std::string& collection_id, CollectionRule rule) {
  std::unique_lock lock(mutex_);
  collections_[collection_id] = std::move(rule);
}

void AccessRules::open_collection_group(const std::string& collection_id) {
  std::unique_lock lock(mutex_);
  groups_.insert(collection_id);
}

bool AccessRules::allows(const Caller& caller, Access access, const std::vector<std::string_view>& segments,
                         std::string_view path) const {
  if (caller.trusted) return true;
  if (!caller.signed_in() || segments.empty()) return false;
  std::shared_lock lock(mutex_);
  auto it = collections_.find(segments[0]);
  if (it == collections_.end()) return false;
  const CollectionRule& rule = it->second;
  const Audience who = access == Access::Read ? rule.read : rule.write;
  bool ok = false;
  switch (who) {
    case Audience::Nobody: ok = false; break;
    case Audience::SignedIn: ok = true; break;
    // A query over the whole top-level collection has no owner to check.
    case Audience::Owner: ok = segments.size() >= 2 && segments[1] == caller.uid; break;
  }
  if (ok && rule.also) ok = rule.also(caller, access, path);
  return ok;
}

Status AccessRules::check_document(const Caller& caller, Access access, std::string_view path) const {
  if (auto s = validate_document_path(path); !s) return s;
  if (!allows(caller, access, segments_of(path), path)) return denied();
  return ok_status();
}

Status AccessRules::check_query(const Caller& caller, const Query& query) const {
  if (auto s = validate_query(query); !s) return s;
  if (caller.trusted) return ok_status();
  if (query.group) {
    if (!caller.signed_in()) return denied();
    std::shared_lock lock(mutex_);
    if (groups_.find(query.collection) == groups_.end()) return denied();
    return ok_status();
  }
  if (!allows(caller, Access::Read, segments_of(query.collection), query.collection)) return denied();
  return ok_status();
}

}  // namespace lomaru::store
