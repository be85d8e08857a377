#pragma once
// Shared pieces of the document store, CloudStore and blob store tests.
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/store/cloud_store.h"
#include "core/store/document_store.h"
#include "core/base/random.h"

namespace lomaru::store::store_testing {

class ScratchDir {
 public:
  ScratchDir() : path_(std::filesystem::temp_directory_path() / ("lomaru-store-" + random_hex(8))) {
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::shared_ptr<DocumentStore> open_store(const std::filesystem::path& dir, DocumentStoreOptions options = {}) {
  auto store = DocumentStore::open(dir / "documents.sqlite3", options);
  if (!store) throw std::runtime_error(store.error().message);
  return store.value();
}

// A backend whose server cannot be reached: default and server reads fail as
// an offline client's do; cache reads answer from `cache`, and a document not
// there is a cache miss ("unavailable"). `cache_error` makes every cache read
// fail with that error instead.
class UnreachableBackend final : public CloudBackend {
 public:
  std::map<std::string, Json> cache;
  std::optional<Error> cache_error;
  Error server_error{"unavailable", "Failed to get document because the client is offline."};

  Result<DocumentSnapshot> get(const Caller&, const std::string& path, Source source) override {
    if (source != Source::Cache) return server_error;
    if (cache_error) return *cache_error;
    auto it = cache.find(path);
    if (it == cache.end())
      return Error{"unavailable", "Failed to get document from cache. (However, this document may exist on the server.)"};
    DocumentSnapshot s;
    s.path = path;
    s.exists = true;
    s.data = it->second;
    s.from_cache = true;
    return s;
  }
  Result<QuerySnapshot> query(const Caller&, const Query& q, Source source) override {
    if (source != Source::Cache) return server_error;
    if (cache_error) return *cache_error;
    std::vector<DocumentSnapshot> docs;
    for (const auto& [path, data] : cache) {
      DocumentSnapshot s;
      s.path = path;
      s.exists = true;
      s.data = data;
      s.from_cache = true;
      docs.push_back(s);
    }
    QuerySnapshot out;
    out.documents = evaluate_query(q, std::move(docs));
    out.from_cache = true;
    return out;
  }
  Result<Unit> commit(const Caller&, const WriteBatch&) override { return server_error; }
  Result<Json> run_transaction(const Caller&, const TransactionFunction&, TransactionOptions) override {
    return server_error;
  }
  Result<Subscription> listen(const Caller&, const std::string&, DocumentListener) override { return server_error; }
  Result<Subscription> listen(const Caller&, const Query&, QueryListener) override { return server_error; }
};

}  // namespace lomaru::store::store_testing
