#include "core/app/languages.h"

#include <algorithm>

#include "core/app/settings_store.h"
#include <stdexcept>

namespace lomaru::app {

extern const char kLanguageRegistryJson[];

namespace {

struct RegistryFile {
  std::vector<std::string> content_build_order;
  std::vector<LanguageRecord> languages;
  LOMARU_RECORD(LanguageRegistry, field("contentBuildOrder", &RegistryFile::content_build_order),
                field("languages", &RegistryFile::languages))
};

// The embedded registry; a broken one is a build fault, caught by the tests.
const RegistryFile& registry() {
  static const RegistryFile file = [] {
    auto decoded = decode<RegistryFile>(Json::parse(kLanguageRegistryJson));
    if (!decoded) throw std::runtime_error("the language registry is malformed: " + decoded.error().message);
    return std::move(decoded).value();
  }();
  return file;
}

const LanguageRecord* find_record(std::string_view code) {
  const auto& records = language_records();
  auto found = std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.code == code; });
  return found == records.end() ? nullptr : &*found;
}

std::optional<std::string> valid_code(std::optional<std::string> value) {
  if (value && is_language_code(*value)) return value;
  return std::nullopt;
}

}  // namespace

const std::vector<LanguageRecord>& language_records() { return registry().languages; }

const std::vector<std::string>& language_codes() {
  static const std::vector<std::string> codes = [] {
    std::vector<std::string> out;
    for (const auto& record : language_records()) out.push_back(record.code);
    return out;
  }();
  return codes;
}

const std::vector<std::string>& content_build_order() { return registry().content_build_order; }

bool is_language_code(std::string_view value) {
  const auto& codes = language_codes();
  return std::find(codes.begin(), codes.end(), value) != codes.end();
}

const LanguageRecord& language_record(std::string_view code) {
  if (const auto* record = find_record(code)) return *record;
  return *find_record(kDefaultLanguageCode);
}

LanguageSummary language_summary(std::string_view code) {
  const auto& record = language_record(code);
  return {record.code, record.name, record.native_name};
}

LanguageSummary content_language_summary(std::string_view code) {
  return language_summary(language_record(code).content_language_code);
}

bool language_feature(std::string_view code, std::string_view feature) {
  if (feature == "chinesePhonetics") return language_record(code).features.chinese_phonetics;
  return false;
}

std::string choose_start_language(const SettingReader& read) {
  if (auto code = valid_code(read(kLanguageCodeKey))) return *code;
  if (auto code = valid_code(read(kLandingLanguageKey))) return *code;
  if (auto stored = read(kLegacyLanguagePreferenceKey)) {
    const Json record = Json::parse(*stored, nullptr, /*allow_exceptions=*/false);
    if (record.is_object() && record.contains("code") && record["code"].is_string()) {
      if (auto code = valid_code(record["code"].get<std::string>())) return *code;
    }
  }
  return std::string(kDefaultLanguageCode);
}

namespace {

class StoreLanguageSettings final : public LanguageSettings {
 public:
  explicit StoreLanguageSettings(SettingsStore& store) : store_(store) {}
  std::optional<std::string> read(std::string_view key) override { return store_.read_text(std::string(key)); }
  Status write(std::string_view key, const std::string& value) override {
    // The store falls back to the window store or memory; a write never fails.
    (void)store_.write_text(std::string(key), value);
    return ok_status();
  }

 private:
  SettingsStore& store_;
};

}  // namespace

std::unique_ptr<LanguageSettings> language_settings_in(SettingsStore& store) {
  return std::make_unique<StoreLanguageSettings>(store);
}

LanguageService::LanguageService(LanguageSettings& settings) : settings_(settings) {
  code_ = choose_start_language([this](std::string_view key) { return settings_.read(key); });
}

LanguageSummary LanguageService::selected() const { return current().language; }

LanguageChange LanguageService::current() const {
  std::lock_guard lock(mutex_);
  return {language_summary(code_), revision_};
}

Result<LanguageChange> LanguageService::set_selected(std::string_view code) {
  if (!is_language_code(code)) {
    return Error{"invalid-argument", "Unknown interface language \"" + std::string(code) + "\"."};
  }
  LanguageChange change;
  std::function<void(const LanguageChange&)> listener;
  {
    std::lock_guard lock(mutex_);
    code_ = std::string(code);
    change = {language_summary(code_), ++revision_};
    listener = listener_;
  }
  // Both keys carry the choice; the second is what the landing page reads.
  // A change made meanwhile by another caller is written again after this
  // one, so the kept choice is always the latest.
  Status written = ok_status();
  for (std::string kept = change.language.code;;) {
    written = settings_.write(kLanguageCodeKey, kept);
    if (written) written = settings_.write(kLandingLanguageKey, kept);
    std::lock_guard lock(mutex_);
    if (code_ == kept) break;
    kept = code_;
  }
  // The selection holds for this run even when it could not be kept. Pages
  // order the notices by their revision.
  if (listener) listener(change);
  if (!written) return written.error();
  return change;
}

void LanguageService::on_change(std::function<void(const LanguageChange&)> listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

}  // namespace lomaru::app
