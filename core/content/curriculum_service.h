#pragma once
// Serves the six units and their lessons for the selected interface language:
// placeholders from the compiled catalog at once (no database read), the
// database catalog on demand, and full lessons and units on demand. Identical
// loads share one read; a load that finishes after a language switch is
// dropped.
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/content/compiled_catalog.h"
#include "core/content/lesson.h"
#include "core/content/lesson_id.h"
#include "core/content/lesson_queries.h"
#include "core/content/vocabulary_audio.h"

namespace lomaru::content {

struct CurriculumOptions {
  AudioStorage audio;
};

struct LessonLoad {
  std::optional<Lesson> lesson;  // none: the database has no such lesson (or the load went stale)
  bool stale = false;            // the language changed while loading; the result was dropped
  std::string language;          // the language the load was made for
};

// Safe to use from any thread; loads run outside the lock and results of another language are dropped.
class CurriculumService {
 public:
  CurriculumService(LessonSource& source, const CompiledCatalog& catalog, CurriculumOptions options = {});
  ~CurriculumService();
  CurriculumService(const CurriculumService&) = delete;
  CurriculumService& operator=(const CurriculumService&) = delete;

  // Selecting another language starts a new generation: caches, in-flight
  // loads, the hydrated catalog, loading units and the error are dropped and
  // the placeholders of the new language are published.
  void set_language(std::string_view code);
  std::string language_code() const;

  std::vector<Unit> units() const;
  std::vector<Lesson> lessons() const;  // all units' lessons, course order
  bool is_loaded() const { return true; }
  bool is_catalog_hydrated() const;
  std::optional<std::string> error() const;
  void retry();  // clears the error
  std::optional<Lesson> get_lesson(const std::string& id) const;
  std::vector<Lesson> get_unit_lessons(int unit_id) const;
  bool is_unit_loaded(int unit_id) const;
  std::set<int> loading_units() const;

  // The hydrated units; an empty list when the language changed meanwhile.
  Result<std::vector<Unit>> load_catalog_on_demand();
  Result<LessonLoad> load_lesson_on_demand(const std::string& id);
  // Failures are reported through error() only.
  void load_unit_on_demand(int unit_id);

  ResolvedLessonId resolve_lesson_id(std::string_view text) const;

  // Told the new unit list whenever it changes (listening practice, the
  // ability estimate and today's plan keep their own reference).
  using UnitsListener = std::function<void(const std::vector<Unit>&)>;
  int subscribe(UnitsListener listener);
  void unsubscribe(int id);

  const CurriculumOptions& options() const { return options_; }

 private:
  std::vector<Unit> publish_locked(std::vector<Unit> units);
  void notify(const std::vector<Unit>& units);
  void put_loaded_locked(Lesson lesson);
  void fail_locked(uint64_t generation, const Error& error);
  Result<Lesson> convert(const Json& stored, const std::string& language) const;

  LessonSource& source_;
  const CompiledCatalog& catalog_;
  const CurriculumOptions options_;

  mutable std::mutex mutex_;
  uint64_t generation_ = 0;
  std::string language_;
  std::vector<Unit> units_;
  bool catalog_hydrated_ = false;
  std::map<std::string, Lesson> loaded_;
  std::map<std::string, std::shared_future<Result<std::vector<Unit>>>> catalog_in_flight_;
  std::map<std::string, std::shared_future<Result<LessonLoad>>> lessons_in_flight_;
  std::map<std::string, std::shared_future<void>> units_in_flight_;
  std::set<int> loading_units_;
  std::optional<std::string> error_;
  std::map<std::string, std::vector<Unit>> placeholders_;  // per language

  std::mutex listeners_mutex_;
  std::map<int, UnitsListener> listeners_;
  int next_listener_ = 1;
};

// The content language of an interface language; unknown codes are English.
std::string curriculum_language(std::string_view code);

// The one-word lesson for practising the learner's own name in Thai.
Result<Lesson> my_name_lesson(const std::string& thai_name, const std::string& first_name, const std::string& title,
                              const std::string& translation, const std::string& language, const AudioStorage& audio);

}  // namespace lomaru::content
