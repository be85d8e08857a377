#include "core/content/curriculum_service.h"

#include "core/app/languages.h"

namespace lomaru::content {

std::string curriculum_language(std::string_view code) {
  return app::is_language_code(code) ? std::string(app::language_record(code).content_language_code)
                                     : std::string(app::kDefaultLanguageCode);
}

CurriculumService::CurriculumService(LessonSource& source, const CompiledCatalog& catalog, CurriculumOptions options)
    : source_(source), catalog_(catalog), options_(std::move(options)) {
  std::lock_guard lock(mutex_);
  generation_ = 1;
  language_ = "en";
  publish_locked(placeholder_units(catalog_, language_));
  placeholders_[language_] = units_;
}

CurriculumService::~CurriculumService() {
  std::lock_guard lock(mutex_);
  ++generation_;  // anything still loading drops its result
}

void CurriculumService::set_language(std::string_view code) {
  const std::string language = curriculum_language(code);
  std::vector<Unit> published;
  {
    std::lock_guard lock(mutex_);
    if (language == language_) return;
    ++generation_;
    language_ = language;
    loaded_.clear();
    catalog_in_flight_.clear();
    lessons_in_flight_.clear();
    units_in_flight_.clear();
    loading_units_.clear();
    catalog_hydrated_ = false;
    error_.reset();
    auto cached = placeholders_.find(language);
    if (cached == placeholders_.end()) cached = placeholders_.emplace(language, placeholder_units(catalog_, language)).first;
    published = publish_locked(cached->second);
  }
  source_.clear_lesson_payload_cache();
  notify(published);
}

std::string CurriculumService::language_code() const {
  std::lock_guard lock(mutex_);
  return language_;
}

std::vector<Unit> CurriculumService::units() const {
  std::lock_guard lock(mutex_);
  return units_;
}

std::vector<Lesson> CurriculumService::lessons() const {
  std::lock_guard lock(mutex_);
  std::vector<Lesson> all;
  for (const auto& unit : units_) all.insert(all.end(), unit.lessons.begin(), unit.lessons.end());
  return all;
}

bool CurriculumService::is_catalog_hydrated() const {
  std::lock_guard lock(mutex_);
  return catalog_hydrated_;
}

std::optional<std::string> CurriculumService::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

void CurriculumService::retry() {
  std::lock_guard lock(mutex_);
  error_.reset();
}

std::optional<Lesson> CurriculumService::get_lesson(const std::string& id) const {
  std::lock_guard lock(mutex_);
  const auto it = loaded_.find(id);
  if (it == loaded_.end()) return std::nullopt;
  return it->second;
}

std::vector<Lesson> CurriculumService::get_unit_lessons(int unit_id) const {
  std::lock_guard lock(mutex_);
  for (const auto& unit : units_) {
    if (unit.id == unit_id) return unit.lessons;
  }
  return {};
}

bool CurriculumService::is_unit_loaded(int unit_id) const {
  std::lock_guard lock(mutex_);
  for (const auto& unit : units_) {
    if (unit.id != unit_id) continue;
    if (unit.lessons.empty()) return false;
    for (const auto& lesson : unit.lessons) {
      if (!loaded_.count(lesson.id)) return false;
    }
    return true;
  }
  return false;
}

std::set<int> CurriculumService::loading_units() const {
  std::lock_guard lock(mutex_);
  return loading_units_;
}

ResolvedLessonId CurriculumService::resolve_lesson_id(std::string_view text) const {
  return content::resolve_lesson_id(text, catalog_.unit_ids());
}

int CurriculumService::subscribe(UnitsListener listener) {
  std::lock_guard lock(listeners_mutex_);
  listeners_[next_listener_] = std::move(listener);
  return next_listener_++;
}

void CurriculumService::unsubscribe(int id) {
  std::lock_guard lock(listeners_mutex_);
  listeners_.erase(id);
}

std::vector<Unit> CurriculumService::publish_locked(std::vector<Unit> units) {
  units_ = std::move(units);
  return units_;
}

void CurriculumService::notify(const std::vector<Unit>& units) {
  std::vector<UnitsListener> listeners;
  {
    std::lock_guard lock(listeners_mutex_);
    for (const auto& [_, listener] : listeners_) listeners.push_back(listener);
  }
  for (const auto& listener : listeners) listener(units);
}

void CurriculumService::put_loaded_locked(Lesson lesson) {
  for (auto& unit : units_) {
    for (auto& existing : unit.lessons) {
      if (existing.id == lesson.id) existing = lesson;
    }
  }
  loaded_[lesson.id] = std::move(lesson);
}

void CurriculumService::fail_locked(uint64_t generation, const Error& error) {
  if (generation == generation_) error_ = error.message;
}

Result<Lesson> CurriculumService::convert(const Json& stored, const std::string& language) const {
  const AudioStorage& audio = options_.audio;
  return lesson_from_stored(stored, language, [&audio](const std::string& thai) { return vocabulary_audio_url(thai, audio); });
}

Result<std::vector<Unit>> CurriculumService::load_catalog_on_demand() {
  std::promise<Result<std::vector<Unit>>> promise;
  std::shared_future<Result<std::vector<Unit>>> shared;
  uint64_t generation = 0;
  std::string language, key;
  {
    std::lock_guard lock(mutex_);
    if (catalog_hydrated_) return units_;
    key = "catalog:" + language_;
    if (const auto it = catalog_in_flight_.find(key); it != catalog_in_flight_.end()) {
      shared = it->second;
    } else {
      generation = generation_;
      language = language_;
      catalog_in_flight_[key] = promise.get_future().share();
    }
  }
  if (shared.valid()) return shared.get();

  // Reads and converts every catalog record of the language.
  auto read = [&]() -> Result<std::vector<Lesson>> {
    auto rows = source_.list_lesson_catalog(language);
    if (!rows) return rows.error();
    std::vector<Lesson> lessons;
    for (const auto& row : rows.value()) {
      auto lesson = convert(row, language);
      if (!lesson) return lesson.error();
      lessons.push_back(std::move(lesson).value());
    }
    return lessons;
  };
  auto lessons = read();

  Result<std::vector<Unit>> result = std::vector<Unit>{};
  std::optional<std::vector<Unit>> published;
  {
    std::lock_guard lock(mutex_);
    if (generation != generation_) {
      result = std::vector<Unit>{};  // stale: an empty list, nothing changes
    } else {
      catalog_in_flight_.erase(key);
      if (!lessons) {
        fail_locked(generation, lessons.error());
        result = lessons.error();
      } else {
        std::vector<Unit> units;
        for (const auto& compiled : catalog_.units) {
          Unit unit{compiled.id, compiled.title, {}};
          for (const auto& lesson : lessons.value()) {
            if (!lesson_belongs_to_unit(lesson.id, unit.id)) continue;
            const auto loaded = loaded_.find(lesson.id);
            unit.lessons.push_back(loaded != loaded_.end() ? loaded->second : lesson);
          }
          units.push_back(std::move(unit));
        }
        catalog_hydrated_ = true;
        published = publish_locked(std::move(units));
        result = *published;
      }
    }
  }
  promise.set_value(result);
  if (published) notify(*published);
  return result;
}

Result<LessonLoad> CurriculumService::load_lesson_on_demand(const std::string& id) {
  std::promise<Result<LessonLoad>> promise;
  std::shared_future<Result<LessonLoad>> shared;
  uint64_t generation = 0;
  std::string language, key;
  {
    std::lock_guard lock(mutex_);
    if (const auto it = loaded_.find(id); it != loaded_.end()) return LessonLoad{it->second, false, language_};
    key = "lesson:" + language_ + ":" + id;
    if (const auto it = lessons_in_flight_.find(key); it != lessons_in_flight_.end()) {
      shared = it->second;
    } else {
      generation = generation_;
      language = language_;
      lessons_in_flight_[key] = promise.get_future().share();
    }
  }
  if (shared.valid()) return shared.get();

  auto payload = source_.get_lesson_payload(id, language);
  // The catalog is hydrated alongside, for this load's own language only.
  const bool current = [&] {
    std::lock_guard lock(mutex_);
    return generation == generation_;
  }();
  Result<std::vector<Unit>> catalog = current ? load_catalog_on_demand() : std::vector<Unit>{};
  Result<std::optional<Lesson>> converted = std::optional<Lesson>{};
  if (!payload) {
    converted = payload.error();
  } else if (!catalog) {
    converted = catalog.error();
  } else if (payload.value()) {
    auto lesson = convert(*payload.value(), language);
    if (lesson) {
      converted = std::optional<Lesson>(std::move(lesson).value());
    } else {
      converted = lesson.error();
    }
  }

  Result<LessonLoad> result = LessonLoad{std::nullopt, true, language};
  std::optional<std::vector<Unit>> published;
  {
    std::lock_guard lock(mutex_);
    if (generation == generation_) {
      lessons_in_flight_.erase(key);
      if (!converted) {
        fail_locked(generation, converted.error());
        result = converted.error();
      } else {
        if (converted.value()) {
          put_loaded_locked(*converted.value());
          published = units_;
        }
        result = LessonLoad{std::move(converted).value(), false, language};
      }
    }
  }
  promise.set_value(result);
  if (published) notify(*published);
  return result;
}

void CurriculumService::load_unit_on_demand(int unit_id) {
  std::promise<void> promise;
  std::shared_future<void> shared;
  uint64_t generation = 0;
  std::string language, key;
  {
    std::lock_guard lock(mutex_);
    key = "unit:" + language_ + ":" + std::to_string(unit_id);
    if (const auto it = units_in_flight_.find(key); it != units_in_flight_.end()) {
      shared = it->second;
    } else {
      generation = generation_;
      language = language_;
      units_in_flight_[key] = promise.get_future().share();
      loading_units_.insert(unit_id);
    }
  }
  if (shared.valid()) {
    shared.wait();
    return;
  }

  Result<std::vector<Lesson>> lessons = std::vector<Lesson>{};
  if (auto payloads = source_.get_unit_lesson_payloads(unit_id, language); !payloads) {
    lessons = payloads.error();
  } else {
    for (const auto& payload : payloads.value()) {
      auto lesson = convert(*payload, language);
      if (!lesson) {
        lessons = lesson.error();
        break;
      }
      lessons.value().push_back(std::move(lesson).value());
    }
  }

  std::optional<std::vector<Unit>> published;
  {
    std::lock_guard lock(mutex_);
    if (generation == generation_) {
      units_in_flight_.erase(key);
      loading_units_.erase(unit_id);
      if (!lessons) {
        fail_locked(generation, lessons.error());
      } else if (!lessons.value().empty()) {
        for (auto& lesson : lessons.value()) put_loaded_locked(std::move(lesson));
        published = units_;
      }
    }
  }
  promise.set_value();
  if (published) notify(*published);
}

Result<Lesson> my_name_lesson(const std::string& thai_name, const std::string& first_name, const std::string& title,
                              const std::string& translation, const std::string& language, const AudioStorage& audio) {
  auto address = vocabulary_audio_url(thai_name, audio);
  if (!address) return address.error();
  Lesson lesson;
  lesson.id = "my-name";
  lesson.title = {{language, title}};
  lesson.vocabulary.push_back({thai_name, first_name, {{language, translation}}, std::nullopt, std::nullopt, address.value()});
  lesson.content_summary = ContentSummary{0, 0, false, {thai_name}};
  return lesson;
}

}  // namespace lomaru::content
