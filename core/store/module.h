#pragma once
// A subsystem is a module. Each core subsystem registers one at start-up,
// listed once in the host's composition, and declares here everything that
// the rest of the program must know about it:
//   - its commands and events (register_commands);
//   - the collections it owns, with the field that names their owner and the
//     rule the page reads and writes them by, and its blob folders;
//   - the fields of the learner's profile document (users/{uid}) it owns:
//     only its own service writes them;
//   - its part of a new learner's profile, of the data export, of the
//     account deletion and of the offline cache warm-up.
// Account deletion and export ask every module; there is no central list of
// other subsystems' data anywhere.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/command_registry.h"
#include "core/store/access_rules.h"
#include "core/store/blob_store.h"
#include "core/store/cloud_store.h"
#include "core/store/offline_warmup.h"

namespace lomaru::store {

// How a collection's documents name their owner.
enum class OwnedBy {
  Field,       // a field of the document holds the owner's uid (owner_field)
  DocumentId,  // the document id is the owner's uid ("reading_stats/{uid}")
  UserTree,    // a sub-collection of users/{uid} ("users/{uid}/toolProgress")
};

struct OwnedCollection {
  std::string id;
  OwnedBy owned_by = OwnedBy::Field;
  std::string owner_field = "uid";
  CollectionRule rule;  // opened for the page (a user tree follows users/{uid}'s rule)
  // Where the learner's documents go in the data export ("speeches",
  // "customVocabulary.words"); empty: not exported.
  std::string export_path;
};

// A field of users/{uid}, with the section of the data export that shows it
// (empty: only in the export's copy of the whole profile).
struct ProfileField {
  std::string name;
  std::string export_section;
};

// What account deletion removed.
struct ErasedData {
  std::vector<std::string> documents;
  std::vector<std::string> blob_prefixes;
};

// The learner whose data is exported or erased, and where it lives.
struct LearnerData {
  CloudStore& cloud;
  BlobStore* blobs;  // null when no blob store is open
  std::string uid;
  Json profile;  // the stored profile (null when there is none)
};

// Declared at start-up; afterwards its declarations are read from any thread.
class Module {
 public:
  virtual ~Module() = default;

  virtual std::string_view name() const = 0;
  virtual void register_commands(CommandRegistry& commands) = 0;

  virtual std::vector<OwnedCollection> collections() const { return {}; }
  // Folders of the blob store holding one folder per learner ("<prefix>/<uid>/...").
  virtual std::vector<std::string> blob_prefixes() const { return {}; }
  virtual std::vector<ProfileField> profile_fields() const { return {}; }

  // The module's fields of a new learner's profile document.
  virtual Json new_profile_fields(int64_t now_ms) const {
    (void)now_ms;
    return Json::object();
  }

  // The reads that put the learner's documents into the offline cache after sign-in.
  virtual std::vector<WarmUpRead> offline_reads() const { return {}; }

  // Its part of the data export, merged into the export record. By default:
  // its profile fields in their sections and its exported collections.
  virtual Result<Json> export_data(const LearnerData& learner) const;

  // Removes everything the module holds of the learner. By default: the
  // learner's documents of its collections and the learner's blob folders.
  virtual Result<ErasedData> erase(const LearnerData& learner) const;
};

// Every document of `uid` in `collection`.
Result<std::vector<DocumentSnapshot>> owned_documents(CloudStore& cloud, const OwnedCollection& collection,
                                                      const std::string& uid);

// Removes documents in batches; a failure after the first batch is "partial-account-deletion".
Status remove_documents(CloudStore& cloud, const std::vector<std::string>& paths);

// Removes the blob folder "<prefix>/<uid>" with every object in it; true when it existed.
Result<bool> remove_blob_folder(BlobStore& blobs, const std::string& prefix, const std::string& uid);

}  // namespace lomaru::store
