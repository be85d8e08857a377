#include "core/content/content_module.h"

#include "core/content/lesson_id.h"

namespace lomaru::content {

namespace {

struct CurriculumUnits {
  std::string language_code;
  bool is_catalog_hydrated = false;
  std::vector<Unit> units;
  LOMARU_RECORD(CurriculumUnits, field("languageCode", &CurriculumUnits::language_code),
                field("isCatalogHydrated", &CurriculumUnits::is_catalog_hydrated),
                field("units", &CurriculumUnits::units))
};

struct CurriculumState {
  std::string language_code;
  bool is_loaded = false;
  bool is_catalog_hydrated = false;
  std::optional<std::string> error;
  std::vector<int> loading_units;
  LOMARU_RECORD(CurriculumState, field("languageCode", &CurriculumState::language_code),
                field("isLoaded", &CurriculumState::is_loaded),
                field("isCatalogHydrated", &CurriculumState::is_catalog_hydrated),
                field("error", &CurriculumState::error).or_null(), field("loadingUnits", &CurriculumState::loading_units))
};

struct LessonArgs {
  std::string lesson_id;
  LOMARU_RECORD(CurriculumLessonArgs, field("lessonId", &LessonArgs::lesson_id).max_length(64))
};

struct LessonLoadResult {
  std::string language_code;
  std::string lesson_id;
  std::string kind;
  bool stale = false;
  std::optional<Lesson> lesson;
  LOMARU_RECORD(CurriculumLessonLoad, field("languageCode", &LessonLoadResult::language_code),
                field("lessonId", &LessonLoadResult::lesson_id),
                field("kind", &LessonLoadResult::kind).one_of({"curriculum", "review", "my-name", "custom"}),
                field("stale", &LessonLoadResult::stale), field("lesson", &LessonLoadResult::lesson).or_null())
};

struct UnitArgs {
  int unit_id = 0;
  LOMARU_RECORD(CurriculumUnitArgs, field("unitId", &UnitArgs::unit_id))
};

struct UnitLoadResult {
  std::string language_code;
  int unit_id = 0;
  bool loaded = false;
  std::vector<Lesson> lessons;
  std::optional<std::string> error;
  LOMARU_RECORD(CurriculumUnitLoad, field("languageCode", &UnitLoadResult::language_code),
                field("unitId", &UnitLoadResult::unit_id), field("loaded", &UnitLoadResult::loaded),
                field("lessons", &UnitLoadResult::lessons), field("error", &UnitLoadResult::error).or_null())
};

CurriculumUnits units_of(const CurriculumService& curriculum) {
  return {curriculum.language_code(), curriculum.is_catalog_hydrated(), curriculum.units()};
}

CurriculumState state_of(const CurriculumService& curriculum) {
  const auto loading = curriculum.loading_units();
  return {curriculum.language_code(), curriculum.is_loaded(), curriculum.is_catalog_hydrated(), curriculum.error(),
          std::vector<int>(loading.begin(), loading.end())};
}

}  // namespace

void ContentModule::register_commands(CommandRegistry& commands) {
  CurriculumService& curriculum = curriculum_;
  const auto follow = [&curriculum](const RequestContext& context) { curriculum.set_language(context.language); };

  commands.define<Empty, CurriculumUnits>(
      "curriculum.units",
      "The six units and their lessons in the current language: the compiled placeholders until the catalog is hydrated.",
      [&curriculum, follow](const Empty&, const RequestContext& context) -> Result<CurriculumUnits> {
        follow(context);
        return units_of(curriculum);
      });

  commands.define<Empty, CurriculumUnits>(
      "curriculum.loadCatalog",
      "Reads the catalog of the current language's curriculum database (once per language) and returns the units.",
      [&curriculum, follow](const Empty&, const RequestContext& context) -> Result<CurriculumUnits> {
        follow(context);
        LOMARU_TRY(curriculum.load_catalog_on_demand());
        return units_of(curriculum);
      });

  commands.define<LessonArgs, LessonLoadResult>(
      "curriculum.loadLesson",
      "Loads one lesson in full. `lesson` is null when the course has no such lesson, or when the language changed "
      "while it loaded (`stale`).",
      [&curriculum, follow](const LessonArgs& args, const RequestContext& context) -> Result<LessonLoadResult> {
        follow(context);
        const ResolvedLessonId resolved = curriculum.resolve_lesson_id(args.lesson_id);
        LessonLoadResult out{curriculum.language_code(), resolved.id, lesson_id_kind_code(resolved.kind), false, {}};
        if (auto cached = curriculum.get_lesson(resolved.id)) {
          out.lesson = std::move(*cached);
          return out;
        }
        // Review, the learner's name and custom lessons are built by their own services.
        if (resolved.kind != LessonIdKind::Curriculum) return out;
        LOMARU_TRY_ASSIGN(auto load, curriculum.load_lesson_on_demand(resolved.id));
        out.language_code = load.language;
        out.stale = load.stale;
        out.lesson = std::move(load.lesson);
        return out;
      });

  commands.define<UnitArgs, UnitLoadResult>(
      "curriculum.loadUnit", "Loads every lesson of a unit in one read; a failure shows in the curriculum state's error.",
      [&curriculum, follow](const UnitArgs& args, const RequestContext& context) -> Result<UnitLoadResult> {
        follow(context);
        curriculum.load_unit_on_demand(args.unit_id);
        return UnitLoadResult{curriculum.language_code(), args.unit_id, curriculum.is_unit_loaded(args.unit_id),
                              curriculum.get_unit_lessons(args.unit_id), curriculum.error()};
      });

  commands.define<Empty, CurriculumState>(
      "curriculum.state",
      "The curriculum service's state: language, catalog hydration, the last load error and the units being loaded.",
      [&curriculum, follow](const Empty&, const RequestContext& context) -> Result<CurriculumState> {
        follow(context);
        return state_of(curriculum);
      });

  commands.define<Empty, CurriculumState>(
      "curriculum.retry", "Clears the last load error so that the next load tries again.",
      [&curriculum, follow](const Empty&, const RequestContext& context) -> Result<CurriculumState> {
        follow(context);
        curriculum.retry();
        return state_of(curriculum);
      });
}

}  // namespace lomaru::content
