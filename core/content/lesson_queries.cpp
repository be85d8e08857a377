#include "core/content/lesson_queries.h"

namespace lomaru::content {

namespace {

std::string memory_key(const std::string& locale, const std::string& lesson_id) { return locale + ":" + lesson_id; }

Result<Json> parse_column(const Json& row, const char* column) {
  const auto it = row.find(column);
  if (it == row.end() || !it->is_string()) return Error{"invalid-content", kUnreadableReply};
  try {
    return Json::parse(it->get_ref<const std::string&>());
  } catch (const Json::parse_error&) {
    return Error{"invalid-content", kUnreadableReply};
  }
}

}  // namespace

Result<LessonPayload> LessonQueries::get_lesson_payload(const std::string& lesson_id, const std::string& locale) {
  const std::string key = memory_key(locale, lesson_id);
  std::promise<Result<LessonPayload>> promise;
  uint64_t serial = 0;
  std::shared_future<Result<LessonPayload>> remembered;
  {
    std::lock_guard lock(mutex_);
    if (const auto it = payloads_.find(key); it != payloads_.end()) {
      remembered = it->second.payload;
    } else {
      serial = next_serial_++;
      payloads_[key] = {serial, promise.get_future().share()};
    }
  }
  // A pending or finished read of the same payload is shared.
  if (remembered.valid()) return remembered.get();

  Result<LessonPayload> result = [&]() -> Result<LessonPayload> {
    auto rows = queries_.query(ContentKind::Curriculum, locale, "SELECT payload FROM lessons WHERE id = ?", {lesson_id});
    if (!rows) return rows.error();
    if (rows.value().empty()) return LessonPayload{};
    auto payload = parse_column(rows.value().front(), "payload");
    if (!payload) return payload.error();
    return std::make_shared<const Json>(std::move(payload).value());
  }();
  promise.set_value(result);
  if (!result) {
    // A failed read is forgotten so that the next request tries again.
    std::lock_guard lock(mutex_);
    if (const auto it = payloads_.find(key); it != payloads_.end() && it->second.serial == serial) payloads_.erase(it);
  }
  return result;
}

Result<std::vector<Json>> LessonQueries::list_lesson_catalog(const std::string& locale) {
  auto rows = queries_.query(ContentKind::Curriculum, locale, "SELECT catalog FROM lessons ORDER BY unit_id, lesson_number");
  if (!rows) return rows.error();
  std::vector<Json> catalog;
  catalog.reserve(rows.value().size());
  for (const auto& row : rows.value()) {
    auto record = parse_column(row, "catalog");
    if (!record) return record.error();
    catalog.push_back(std::move(record).value());
  }
  return catalog;
}

Result<std::vector<LessonPayload>> LessonQueries::get_unit_lesson_payloads(int unit_id, const std::string& locale) {
  auto rows = queries_.query(ContentKind::Curriculum, locale,
                             "SELECT payload FROM lessons WHERE unit_id = ? ORDER BY lesson_number", {unit_id});
  if (!rows) return rows.error();
  std::vector<LessonPayload> payloads;
  for (const auto& row : rows.value()) {
    auto payload = parse_column(row, "payload");
    if (!payload) return payload.error();
    payloads.push_back(std::make_shared<const Json>(std::move(payload).value()));
  }
  std::lock_guard lock(mutex_);
  for (const auto& payload : payloads) {
    if (!payload->contains("id") || !(*payload)["id"].is_string()) continue;
    std::promise<Result<LessonPayload>> ready;
    ready.set_value(payload);
    payloads_[memory_key(locale, (*payload)["id"].get<std::string>())] = {next_serial_++, ready.get_future().share()};
  }
  return payloads;
}

void LessonQueries::clear_lesson_payload_cache() {
  std::lock_guard lock(mutex_);
  payloads_.clear();
}

}  // namespace lomaru::content
