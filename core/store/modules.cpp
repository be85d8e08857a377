#include "core/store/modules.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "core/base/log.h"
#include "core/store/document_model.h"

namespace lomaru::store {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- the default data operations

Result<std::vector<DocumentSnapshot>> owned_documents(CloudStore& cloud, const OwnedCollection& collection,
                                                      const std::string& uid) {
  // Read as the program: the page may not be allowed to query every collection.
  const Caller system = Caller::system();
  switch (collection.owned_by) {
    case OwnedBy::DocumentId: {
      auto snapshot = cloud.read_document(system, collection.id + "/" + uid);
      if (!snapshot) return snapshot.error();
      if (!snapshot.value().exists) return std::vector<DocumentSnapshot>{};
      return std::vector<DocumentSnapshot>{snapshot.value()};
    }
    case OwnedBy::UserTree: {
      auto result = cloud.read_query(system, Query::collection_of("users/" + uid + "/" + collection.id));
      if (!result) return result.error();
      return result.value().documents;
    }
    case OwnedBy::Field:
    default: {
      auto result = cloud.read_query(
          system, Query::collection_of(collection.id).where(FieldPath(collection.owner_field), Operator::Equal, uid));
      if (!result) return result.error();
      return result.value().documents;
    }
  }
}

Status remove_documents(CloudStore& cloud, const std::vector<std::string>& paths) {
  constexpr size_t kBatch = 400;
  for (size_t start = 0; start < paths.size(); start += kBatch) {
    WriteBatch batch;
    for (size_t i = start; i < std::min(paths.size(), start + kBatch); ++i) batch.remove(paths[i]);
    if (auto status = cloud.commit(Caller::system(), batch); !status.ok()) {
      Error error = status.error();
      if (start > 0) error.code = "partial-account-deletion";
      return error;
    }
  }
  return ok_status();
}

Result<bool> remove_blob_folder(BlobStore& blobs, const std::string& prefix, const std::string& uid) {
  const std::string folder = prefix + "/" + uid;
  const fs::path directory = blobs.file_of(folder);
  std::error_code ec;
  if (!fs::is_directory(directory, ec)) return false;
  std::vector<std::string> objects;
  for (auto it = fs::recursive_directory_iterator(directory, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file(ec)) objects.push_back(folder + "/" + fs::relative(it->path(), directory, ec).generic_string());
  for (const auto& object : objects) {
    auto status = blobs.remove(object);
    if (!status.ok() && status.error().code != "not-found")
      return Error{"partial-account-deletion", "Account deletion only partially completed: " + status.error().message};
  }
  // The emptied folders go too: their names hold the account id.
  fs::remove_all(directory, ec);
  fs::remove_all(blobs.file_of(prefix).parent_path().parent_path() / "meta" / prefix / uid, ec);
  return true;
}

namespace {

// Sets `value` at a dotted path ("customVocabulary.words") inside `record`.
void set_at(Json& record, std::string_view path, Json value) {
  Json* at = &record;
  while (true) {
    const size_t dot = path.find('.');
    const std::string key(path.substr(0, dot));
    if (dot == std::string_view::npos) {
      (*at)[key] = std::move(value);
      return;
    }
    if (!(*at)[key].is_object()) (*at)[key] = Json::object();
    at = &(*at)[key];
    path.remove_prefix(dot + 1);
  }
}

}  // namespace

Result<Json> Module::export_data(const LearnerData& learner) const {
  Json part = Json::object();
  for (const auto& field : profile_fields()) {
    if (field.export_section.empty()) continue;
    const bool present = learner.profile.is_object() && learner.profile.contains(field.name);
    part[field.export_section][field.name] = present ? learner.profile[field.name] : Json(nullptr);
  }
  for (const auto& collection : collections()) {
    if (collection.export_path.empty()) continue;
    auto documents = owned_documents(learner.cloud, collection, learner.uid);
    if (!documents) {
      log::error("Could not export " + collection.id);
      return documents.error();
    }
    Json items = Json::array();
    for (const auto& document : documents.value()) {
      Json item = document.data;
      item["id"] = document.id();
      items.push_back(std::move(item));
    }
    set_at(part, collection.export_path, std::move(items));
  }
  return part;
}

Result<ErasedData> Module::erase(const LearnerData& learner) const {
  ErasedData erased;
  for (const auto& collection : collections()) {
    auto documents = owned_documents(learner.cloud, collection, learner.uid);
    if (!documents) return documents.error();
    for (const auto& document : documents.value()) erased.documents.push_back(document.path);
  }
  if (auto status = remove_documents(learner.cloud, erased.documents); !status.ok()) return status.error();
  if (learner.blobs) {
    for (const auto& prefix : blob_prefixes()) {
      auto removed = remove_blob_folder(*learner.blobs, prefix, learner.uid);
      if (!removed) return removed.error();
      if (removed.value()) erased.blob_prefixes.push_back(prefix + "/" + learner.uid + "/");
    }
  }
  return erased;
}

// ---------------------------------------------------------------- the list

void Modules::add(std::shared_ptr<Module> module, CommandRegistry& commands, AccessRules* rules) {
  for (const auto& field : module->profile_fields()) {
    if (const Module* owner = owner_of_profile_field(field.name)) {
      log::error("profile field \"" + field.name + "\" is owned by both " + std::string(owner->name()) + " and " +
                 std::string(module->name()));
      std::abort();
    }
  }
  module->register_commands(commands);
  if (rules)
    for (const auto& collection : module->collections())
      if (collection.owned_by != OwnedBy::UserTree) rules->open_collection(collection.id, collection.rule);
  modules_.push_back(std::move(module));
}

const Module* Modules::find(std::string_view name) const {
  for (const auto& module : modules_)
    if (module->name() == name) return module.get();
  return nullptr;
}

const Module* Modules::owner_of_profile_field(std::string_view field) const {
  for (const auto& module : modules_)
    for (const auto& owned : module->profile_fields())
      if (owned.name == field) return module.get();
  return nullptr;
}

void merge_into(Json& into, const Json& part) {
  if (!into.is_object() || !part.is_object()) {
    into = part;
    return;
  }
  for (const auto& [key, value] : part.items()) {
    if (into.contains(key) && into[key].is_object() && value.is_object()) merge_into(into[key], value);
    else into[key] = value;
  }
}

std::vector<WarmUpRead> Modules::offline_reads() const {
  std::vector<WarmUpRead> reads;
  for (const auto& module : modules_)
    for (auto& read : module->offline_reads()) reads.push_back(std::move(read));
  return reads;
}

Json Modules::new_profile_fields(int64_t now_ms) const {
  Json fields = Json::object();
  for (const auto& module : modules_) merge_into(fields, module->new_profile_fields(now_ms));
  return fields;
}

Result<Json> Modules::export_data(const LearnerData& learner) const {
  Json record = Json::object();
  for (const auto& module : modules_) {
    auto part = module->export_data(learner);
    if (!part) return part.error();
    merge_into(record, part.value());
  }
  return record;
}

Result<ErasedData> Modules::erase(const LearnerData& learner) const {
  ErasedData all;
  for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) {
    auto erased = (*it)->erase(learner);
    if (!erased) {
      Error error = erased.error();
      if (!all.documents.empty() || !all.blob_prefixes.empty()) error.code = "partial-account-deletion";
      return error;
    }
    all.documents.insert(all.documents.end(), erased.value().documents.begin(), erased.value().documents.end());
    all.blob_prefixes.insert(all.blob_prefixes.end(), erased.value().blob_prefixes.begin(),
                             erased.value().blob_prefixes.end());
  }
  return all;
}

}  // namespace lomaru::store
