#include "core/store/document_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "core/base/random.h"

namespace lomaru::store {

namespace {

constexpr const char* kTimeKey = "__time";
constexpr const char* kOpKey = "__op";
constexpr size_t kMaxDocumentBytes = 1u << 20;
constexpr int kMaxDepth = 20;
constexpr size_t kMaxSegmentBytes = 1500;
constexpr size_t kMaxDisjunction = 30;

Error invalid(std::string message) { return Error{"invalid-argument", std::move(message)}; }

bool valid_utf8(std::string_view text) {
  size_t i = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  while (i < n) {
    const unsigned char c = s[i];
    size_t extra;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= n) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

// ---- numbers

struct Number {
  bool integer;
  int64_t i;
  double d;
};

Number number_of(const Json& v) {
  if (v.is_number_integer() && !v.is_number_unsigned()) return {true, v.get<int64_t>(), 0};
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return {true, static_cast<int64_t>(u), 0};
    return {false, 0, static_cast<double>(u)};
  }
  return {false, 0, v.get<double>()};
}

int sign(auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Exact comparison of an integer with a double.
int compare_int_double(int64_t i, double d) {
  if (std::isnan(d)) return 1;  // NaN sorts before every number
  if (d >= 9223372036854775808.0) return -1;
  if (d < -9223372036854775808.0) return 1;
  const double di = static_cast<double>(i);
  if (di != d) return sign(di, d);
  // d is integral and within range here.
  return sign(i, static_cast<int64_t>(d));
}

int compare_numbers(const Json& a, const Json& b) {
  const Number x = number_of(a), y = number_of(b);
  if (x.integer && y.integer) return sign(x.i, y.i);
  if (x.integer) return compare_int_double(x.i, y.d);
  if (y.integer) return -compare_int_double(y.i, x.d);
  const bool xn = std::isnan(x.d), yn = std::isnan(y.d);
  if (xn || yn) return xn && yn ? 0 : (xn ? -1 : 1);
  return sign(x.d, y.d);
}

// ---- segments

Status validate_segment(std::string_view segment, std::string_view path) {
  if (segment.empty()) return invalid("The path \"" + std::string(path) + "\" has an empty segment.");
  if (segment == "." || segment == "..")
    return invalid("The path \"" + std::string(path) + "\" may not contain \".\" or \"..\".");
  if (segment.size() > kMaxSegmentBytes) return invalid("A segment of the path is longer than 1500 bytes.");
  if (segment.size() >= 4 && segment.substr(0, 2) == "__" && segment.substr(segment.size() - 2) == "__")
    return invalid("The path segment \"" + std::string(segment) + "\" is reserved.");
  if (segment.find('\0') != std::string_view::npos || !valid_utf8(segment))
    return invalid("A path must be UTF-8 text without NUL characters.");
  return ok_status();
}

std::vector<std::string_view> split_path(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

Status validate_path(std::string_view path, bool document) {
  if (path.empty()) return invalid("A document or collection path must not be empty.");
  if (path.size() > 6144) return invalid("The path is too long.");
  const auto parts = split_path(path);
  for (auto part : parts)
    if (auto s = validate_segment(part, path); !s) return s;
  if (document && parts.size() % 2 != 0)
    return invalid("\"" + std::string(path) + "\" is not a document path: it must have an even number of segments.");
  if (!document && parts.size() % 2 != 1)
    return invalid("\"" + std::string(path) + "\" is not a collection path: it must have an odd number of segments.");
  return ok_status();
}

// ---- values

Status validate_value(const Json& v, int depth, bool inside_list) {
  if (depth > kMaxDepth) return invalid("Document data is nested too deeply (at most 20 levels).");
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::boolean:
    case Json::value_t::number_integer:
      return ok_status();
    case Json::value_t::number_unsigned:
      if (v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return invalid("Integers must fit in 64 bits.");
      return ok_status();
    case Json::value_t::number_float:
      if (!std::isfinite(v.get<double>())) return invalid("Numbers must be finite.");
      return ok_status();
    case Json::value_t::string:
      if (!valid_utf8(v.get_ref<const std::string&>())) return invalid("Text must be valid UTF-8.");
      return ok_status();
    case Json::value_t::array:
      for (const auto& e : v)
        if (auto s = validate_value(e, depth + 1, true); !s) return s;
      return ok_status();
    case Json::value_t::object: {
      if (is_timestamp(v)) return ok_status();
      if (is_field_transform(v))
        return invalid(inside_list ? "Field transforms cannot be used inside lists."
                                   : "Field transforms can only be used in set and update data.");
      for (const auto& [key, value] : v.items()) {
        if (key.empty()) return invalid("Field names must not be empty.");
        if (key.size() >= 2 && key[0] == '_' && key[1] == '_')
          return invalid("Field names starting with \"__\" are reserved: \"" + key + "\".");
        if (!valid_utf8(key)) return invalid("Field names must be valid UTF-8.");
        if (auto s = validate_value(value, depth + 1, inside_list); !s) return s;
      }
      return ok_status();
    }
    default:
      return invalid("Document data may hold only JSON values.");
  }
}

// ---- field paths

bool plain_segment(const std::string& s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// ---- transforms

struct Transform {
  FieldPath path;
  Json op;
};

Status check_transform(const Json& t) {
  const auto& name = t[kOpKey];
  if (!name.is_string()) return invalid("A field transform has no operation.");
  const std::string op = name.get<std::string>();
  if (op == "increment") {
    if (!t.contains("by") || !t["by"].is_number()) return invalid("An increment needs a number.");
    return validate_value(t["by"], 0, false);
  }
  if (op == "arrayUnion" || op == "arrayRemove") {
    if (!t.contains("elements") || !t["elements"].is_array()) return invalid("An array union or removal needs a list.");
    return validate_value(t["elements"], 0, true);
  }
  if (op == "serverTimestamp" || op == "delete") return ok_status();
  return invalid("Unknown field transform \"" + op + "\".");
}

// Moves the transforms out of `data` (a map) into `out`, with their full paths.
Status extract_transforms(Json& data, const std::vector<std::string>& prefix, std::vector<Transform>& out) {
  std::vector<std::string> emptied;
  for (auto it = data.begin(); it != data.end();) {
    std::vector<std::string> path = prefix;
    path.push_back(it.key());
    Json& value = it.value();
    if (is_field_transform(value)) {
      if (auto s = check_transform(value); !s) return s;
      out.push_back({FieldPath::of(path), value});
      it = data.erase(it);
      continue;
    }
    if (value.is_object() && !is_timestamp(value) && !value.empty()) {
      if (auto s = extract_transforms(value, path, out); !s) return s;
      // A map that held only transforms is no value of its own.
      if (value.empty()) {
        it = data.erase(it);
        continue;
      }
    }
    ++it;
  }
  return ok_status();
}

Json saturating_add(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r)) r = b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return r;
}

void apply_transform(Json& doc, const Transform& t, int64_t now_ms) {
  const std::string op = t.op[kOpKey].get<std::string>();
  const Json* current = find_field(doc, t.path);
  if (op == "delete") {
    remove_field(doc, t.path);
  } else if (op == "serverTimestamp") {
    set_field(doc, t.path, timestamp_value(now_ms));
  } else if (op == "increment") {
    const Json& by = t.op["by"];
    if (current && current->is_number()) {
      const Number a = number_of(*current), b = number_of(by);
      if (a.integer && b.integer)
        set_field(doc, t.path, saturating_add(a.i, b.i));
      else
        set_field(doc, t.path, (a.integer ? static_cast<double>(a.i) : a.d) + (b.integer ? static_cast<double>(b.i) : b.d));
    } else {
      set_field(doc, t.path, by);
    }
  } else if (op == "arrayUnion") {
    Json list = current && current->is_array() ? *current : Json::array();
    for (const auto& e : t.op["elements"])
      if (std::none_of(list.begin(), list.end(), [&](const Json& x) { return values_equal(x, e); })) list.push_back(e);
    set_field(doc, t.path, std::move(list));
  } else if (op == "arrayRemove") {
    Json list = Json::array();
    if (current && current->is_array())
      for (const auto& x : *current)
        if (std::none_of(t.op["elements"].begin(), t.op["elements"].end(),
                         [&](const Json& e) { return values_equal(x, e); }))
          list.push_back(x);
    set_field(doc, t.path, std::move(list));
  }
}

// Deep merge for set with merge: maps merge key by key; anything else, and an
// empty map, replaces what was there.
void merge_into(Json& target, const Json& source) {
  for (const auto& [key, value] : source.items()) {
    if (value.is_object() && !is_timestamp(value) && !value.empty()) {
      Json& slot = target[key];
      if (!slot.is_object() || is_timestamp(slot)) slot = Json::object();
      merge_into(slot, value);
    } else {
      target[key] = value;
    }
  }
}

// ---- queries

const Json* field_of(const DocumentSnapshot& doc, const FieldPath& field, Json& scratch) {
  if (field.is_document_id()) {
    scratch = doc.path;
    return &scratch;
  }
  return find_field(doc.data, field);
}

bool same_class(const Json& a, const Json& b) { return kind_of(a) == kind_of(b); }

bool contains_equal(const Json& list, const Json& value) {
  return std::any_of(list.begin(), list.end(), [&](const Json& x) { return values_equal(x, value); });
}

// Document path values compare segment by segment.
int compare_field(const FieldPath& field, const Json& a, const Json& b) {
  if (field.is_document_id() && a.is_string() && b.is_string())
    return compare_document_paths(a.get_ref<const std::string&>(), b.get_ref<const std::string&>());
  return compare_values(a, b);
}

bool filter_matches(const Filter& f, const DocumentSnapshot& doc) {
  Json scratch;
  const Json* v = field_of(doc, f.field, scratch);
  if (!v) return false;
  switch (f.op) {
    case Operator::Equal:
      return same_class(*v, f.value) && compare_field(f.field, *v, f.value) == 0;
    case Operator::NotEqual:
      return !v->is_null() && !(same_class(*v, f.value) && compare_field(f.field, *v, f.value) == 0);
    case Operator::Less:
      return same_class(*v, f.value) && compare_field(f.field, *v, f.value) < 0;
    case Operator::LessOrEqual:
      return same_class(*v, f.value) && compare_field(f.field, *v, f.value) <= 0;
    case Operator::Greater:
      return same_class(*v, f.value) && compare_field(f.field, *v, f.value) > 0;
    case Operator::GreaterOrEqual:
      return same_class(*v, f.value) && compare_field(f.field, *v, f.value) >= 0;
    case Operator::In:
      return std::any_of(f.value.begin(), f.value.end(),
                         [&](const Json& x) { return same_class(*v, x) && compare_field(f.field, *v, x) == 0; });
    case Operator::NotIn:
      return !v->is_null() && std::none_of(f.value.begin(), f.value.end(), [&](const Json& x) {
        return same_class(*v, x) && compare_field(f.field, *v, x) == 0;
      });
    case Operator::ArrayContains:
      return v->is_array() && contains_equal(*v, f.value);
    case Operator::ArrayContainsAny:
      return v->is_array() && std::any_of(f.value.begin(), f.value.end(),
                                          [&](const Json& x) { return contains_equal(*v, x); });
  }
  return false;
}

// The ordering fields of a query, with the document path last.
std::vector<Ordering> full_order(const Query& q) {
  std::vector<Ordering> order = q.order;
  const Direction last = order.empty() ? Direction::Ascending : order.back().direction;
  if (order.empty() || !order.back().field.is_document_id()) order.push_back({FieldPath::document_id(), last});
  return order;
}

struct Keyed {
  std::vector<Json> keys;
  DocumentSnapshot doc;
};

int compare_keys(const std::vector<Ordering>& order, const std::vector<Json>& a, const std::vector<Json>& b) {
  const size_t n = std::min({order.size(), a.size(), b.size()});
  for (size_t i = 0; i < n; ++i) {
    int c = compare_field(order[i].field, a[i], b[i]);
    if (order[i].direction == Direction::Descending) c = -c;
    if (c != 0) return c;
  }
  return 0;
}

std::vector<Json> cursor_values(const Query& q, const Cursor& cursor) {
  std::vector<Json> values = cursor.values;
  // A document id alone names a document in the query's collection.
  if (values.size() == q.order.size() + 1 && values.back().is_string() && !q.group) {
    const std::string& id = values.back().get_ref<const std::string&>();
    if (id.find('/') == std::string::npos) values.back() = q.collection + "/" + id;
  }
  return values;
}

}  // namespace

// ---------------------------------------------------------------- values

Json timestamp_value(int64_t ms) { return Json{{kTimeKey, ms}}; }

bool is_timestamp(const Json& v) {
  if (!v.is_object() || v.size() != 1) return false;
  auto it = v.find(kTimeKey);
  return it != v.end() && it->is_number_integer();
}

int64_t timestamp_millis(const Json& v) { return is_timestamp(v) ? number_of(v[kTimeKey]).i : 0; }

ValueKind kind_of(const Json& v) {
  switch (v.type()) {
    case Json::value_t::boolean: return ValueKind::Boolean;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return ValueKind::Number;
    case Json::value_t::string: return ValueKind::String;
    case Json::value_t::array: return ValueKind::Array;
    case Json::value_t::object: return is_timestamp(v) ? ValueKind::Timestamp : ValueKind::Map;
    default: return ValueKind::Null;
  }
}

int compare_values(const Json& a, const Json& b) {
  const ValueKind ka = kind_of(a), kb = kind_of(b);
  if (ka != kb) return sign(static_cast<int>(ka), static_cast<int>(kb));
  switch (ka) {
    case ValueKind::Null: return 0;
    case ValueKind::Boolean: return sign(a.get<bool>(), b.get<bool>());
    case ValueKind::Number: return compare_numbers(a, b);
    case ValueKind::Timestamp: return sign(timestamp_millis(a), timestamp_millis(b));
    case ValueKind::String: {
      const int c = a.get_ref<const std::string&>().compare(b.get_ref<const std::string&>());
      return sign(c, 0);
    }
    case ValueKind::Array: {
      const size_t n = std::min(a.size(), b.size());
      for (size_t i = 0; i < n; ++i)
        if (int c = compare_values(a[i], b[i]); c != 0) return c;
      return sign(a.size(), b.size());
    }
    case ValueKind::Map: {
      auto ia = a.begin(), ib = b.begin();
      for (; ia != a.end() && ib != b.end(); ++ia, ++ib) {
        if (int c = ia.key().compare(ib.key()); c != 0) return sign(c, 0);
        if (int c = compare_values(ia.value(), ib.value()); c != 0) return c;
      }
      return sign(a.size(), b.size());
    }
  }
  return 0;
}

bool values_equal(const Json& a, const Json& b) { return compare_values(a, b) == 0; }

Status validate_document_data(const Json& data) {
  if (!data.is_object() || is_timestamp(data)) return invalid("A document must be a JSON object.");
  if (auto s = validate_value(data, 0, false); !s) return s;
  size_t bytes = 0;
  try {
    bytes = data.dump().size();
  } catch (const Json::exception&) {
    return invalid("Text must be valid UTF-8.");
  }
  if (bytes > kMaxDocumentBytes) return invalid("The document is larger than 1 MiB.");
  return ok_status();
}

namespace field_value {
Json increment(int64_t by) { return {{kOpKey, "increment"}, {"by", by}}; }
Json increment(double by) { return {{kOpKey, "increment"}, {"by", by}}; }
Json server_timestamp() { return {{kOpKey, "serverTimestamp"}}; }
Json array_union(Json elements) { return {{kOpKey, "arrayUnion"}, {"elements", std::move(elements)}}; }
Json array_remove(Json elements) { return {{kOpKey, "arrayRemove"}, {"elements", std::move(elements)}}; }
Json delete_field() { return {{kOpKey, "delete"}}; }
}  // namespace field_value

bool is_field_transform(const Json& v) { return v.is_object() && v.contains(kOpKey); }

// ---------------------------------------------------------------- field paths

FieldPath::FieldPath(std::string_view dotted) {
  if (dotted == "__name__") {
    document_id_ = true;
    return;
  }
  std::string current;
  bool quoted = false, any = false;
  for (size_t i = 0; i < dotted.size(); ++i) {
    const char c = dotted[i];
    if (quoted) {
      if (c == '\\' && i + 1 < dotted.size()) {
        current += dotted[++i];
      } else if (c == '`') {
        quoted = false;
      } else {
        current += c;
      }
      continue;
    }
    if (c == '`') {
      quoted = true;
      any = true;
    } else if (c == '.') {
      if (current.empty()) {
        error_ = invalid("The field path \"" + std::string(dotted) + "\" has an empty segment.");
        segments_.clear();
        return;
      }
      segments_.push_back(std::move(current));
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (quoted) {
    error_ = invalid("The field path \"" + std::string(dotted) + "\" has an unclosed backtick.");
    segments_.clear();
    return;
  }
  if (current.empty() && !any) {
    error_ = invalid("The field path \"" + std::string(dotted) + "\" has an empty segment.");
    segments_.clear();
    return;
  }
  segments_.push_back(std::move(current));
  for (const auto& s : segments_)
    if (s.empty()) error_ = invalid("The field path \"" + std::string(dotted) + "\" has an empty segment.");
}

FieldPath FieldPath::of(std::vector<std::string> segments) {
  FieldPath p;
  p.segments_ = std::move(segments);
  if (p.segments_.empty()) p.error_ = invalid("A field path needs at least one segment.");
  for (const auto& s : p.segments_)
    if (s.empty()) p.error_ = invalid("A field path segment must not be empty.");
  return p;
}

FieldPath FieldPath::document_id() {
  FieldPath p;
  p.document_id_ = true;
  return p;
}

Status FieldPath::check() const {
  if (error_) return *error_;
  if (!document_id_ && segments_.empty()) return invalid("A field path needs at least one segment.");
  return ok_status();
}

std::string FieldPath::canonical() const {
  if (document_id_) return "__name__";
  std::string out;
  for (const auto& s : segments_) {
    if (!out.empty()) out += '.';
    if (plain_segment(s)) {
      out += s;
    } else {
      out += '`';
      for (char c : s) {
        if (c == '`' || c == '\\') out += '\\';
        out += c;
      }
      out += '`';
    }
  }
  return out;
}

bool FieldPath::is_prefix_of(const FieldPath& other) const {
  if (document_id_ || other.document_id_ || segments_.size() > other.segments_.size()) return false;
  return std::equal(segments_.begin(), segments_.end(), other.segments_.begin());
}

const Json* find_field(const Json& data, const FieldPath& path) {
  const Json* at = &data;
  for (const auto& s : path.segments()) {
    if (!at->is_object() || is_timestamp(*at)) return nullptr;
    auto it = at->find(s);
    if (it == at->end()) return nullptr;
    at = &*it;
  }
  return path.segments().empty() ? nullptr : at;
}

void set_field(Json& data, const FieldPath& path, Json value) {
  Json* at = &data;
  const auto& segs = path.segments();
  for (size_t i = 0; i < segs.size(); ++i) {
    if (!at->is_object() || is_timestamp(*at)) *at = Json::object();
    if (i + 1 == segs.size()) {
      (*at)[segs[i]] = std::move(value);
      return;
    }
    at = &(*at)[segs[i]];
  }
}

void remove_field(Json& data, const FieldPath& path) {
  Json* at = &data;
  const auto& segs = path.segments();
  for (size_t i = 0; i < segs.size(); ++i) {
    if (!at->is_object() || is_timestamp(*at)) return;
    auto it = at->find(segs[i]);
    if (it == at->end()) return;
    if (i + 1 == segs.size()) {
      at->erase(it);
      return;
    }
    at = &*it;
  }
}

// ---------------------------------------------------------------- document paths

Status validate_document_path(std::string_view path) { return validate_path(path, true); }
Status validate_collection_path(std::string_view path) { return validate_path(path, false); }

std::string parent_of(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::string id_of(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string collection_id_of(std::string_view path) { return id_of(parent_of(path)); }

int compare_document_paths(std::string_view a, std::string_view b) {
  const auto sa = split_path(a), sb = split_path(b);
  const size_t n = std::min(sa.size(), sb.size());
  for (size_t i = 0; i < n; ++i)
    if (int c = sa[i].compare(sb[i]); c != 0) return sign(c, 0);
  return sign(sa.size(), sb.size());
}

std::string new_document_id() {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const std::string hex = random_hex(20);
  std::string id;
  for (size_t i = 0; i < 20; ++i) {
    const int byte = std::stoi(hex.substr(i * 2, 2), nullptr, 16);
    id += alphabet[byte % 62];
  }
  return id;
}

// ---------------------------------------------------------------- writes

Result<FieldUpdates> field_updates_from(const Json& dotted) {
  if (!dotted.is_object()) return invalid("An update must be an object of field paths and values.");
  FieldUpdates out;
  for (const auto& [key, value] : dotted.items()) {
    FieldPath path(key);
    if (auto s = path.check(); !s) return s.error();
    out.emplace_back(std::move(path), value);
  }
  return out;
}

WriteBatch& WriteBatch::set(std::string path, Json data, SetOptions options) {
  writes_.push_back({Write::Kind::Set, std::move(path), std::move(data), options, {}});
  return *this;
}

WriteBatch& WriteBatch::update(std::string path, FieldUpdates fields) {
  writes_.push_back({Write::Kind::Update, std::move(path), Json(), {}, std::move(fields)});
  return *this;
}

WriteBatch& WriteBatch::remove(std::string path) {
  writes_.push_back({Write::Kind::Delete, std::move(path), Json(), {}, {}});
  return *this;
}

Result<std::optional<Json>> apply_write(const Write& write, const std::optional<Json>& current, int64_t now_ms) {
  if (auto s = validate_document_path(write.path); !s) return s.error();
  std::vector<Transform> transforms;
  Json doc;
  switch (write.kind) {
    case Write::Kind::Delete:
      return std::optional<Json>();
    case Write::Kind::Set: {
      if (!write.data.is_object() || is_timestamp(write.data) || is_field_transform(write.data))
        return invalid("A document must be a JSON object.");
      Json data = write.data;
      if (auto s = extract_transforms(data, {}, transforms); !s) return s.error();
      if (write.options.merge) {
        doc = current ? *current : Json::object();
        merge_into(doc, data);
      } else {
        for (const auto& t : transforms)
          if (t.op[kOpKey] == "delete")
            return invalid("Field deletion can only be used with update and with set with merge.");
        doc = std::move(data);
      }
      break;
    }
    case Write::Kind::Update: {
      if (!current) return Error{"not-found", "No document to update: " + write.path};
      doc = *current;
      for (size_t i = 0; i < write.fields.size(); ++i) {
        const auto& [path, value] = write.fields[i];
        if (auto s = path.check(); !s) return s.error();
        if (path.is_document_id()) return invalid("The document's path is not a field that can be updated.");
        for (size_t j = 0; j < i; ++j)
          if (write.fields[j].first.is_prefix_of(path) || path.is_prefix_of(write.fields[j].first))
            return invalid("The field \"" + path.canonical() + "\" is given more than once in one update.");
        if (is_field_transform(value)) {
          if (auto s = check_transform(value); !s) return s.error();
          transforms.push_back({path, value});
          continue;
        }
        Json stripped = value;
        if (stripped.is_object() && !is_timestamp(stripped))
          if (auto s = extract_transforms(stripped, path.segments(), transforms); !s) return s.error();
        set_field(doc, path, std::move(stripped));
      }
      break;
    }
  }
  for (const auto& t : transforms) apply_transform(doc, t, now_ms);
  if (auto s = validate_document_data(doc); !s) return s.error();
  return std::optional<Json>(std::move(doc));
}

// ---------------------------------------------------------------- snapshots

Json to_json(const DocumentSnapshot& s) {
  Json j = {{"path", s.path}, {"id", s.id()}, {"exists", s.exists}, {"fromCache", s.from_cache}};
  j["data"] = s.exists ? s.data : Json(nullptr);
  j["createTime"] = s.exists ? timestamp_value(s.create_time) : Json(nullptr);
  j["updateTime"] = s.exists ? timestamp_value(s.update_time) : Json(nullptr);
  return j;
}

Json to_json(const QuerySnapshot& s) {
  Json docs = Json::array();
  for (const auto& d : s.documents) docs.push_back(to_json(d));
  return {{"documents", docs}, {"size", s.size()}, {"fromCache", s.from_cache}};
}

// ---------------------------------------------------------------- queries

std::optional<Operator> operator_from_text(std::string_view t) {
  static const std::pair<std::string_view, Operator> table[] = {
      {"<", Operator::Less},
      {"<=", Operator::LessOrEqual},
      {"==", Operator::Equal},
      {"!=", Operator::NotEqual},
      {">=", Operator::GreaterOrEqual},
      {">", Operator::Greater},
      {"in", Operator::In},
      {"not-in", Operator::NotIn},
      {"array-contains", Operator::ArrayContains},
      {"array-contains-any", Operator::ArrayContainsAny},
  };
  for (const auto& [text, op] : table)
    if (text == t) return op;
  return std::nullopt;
}

std::string_view operator_text(Operator op) {
  switch (op) {
    case Operator::Less: return "<";
    case Operator::LessOrEqual: return "<=";
    case Operator::Equal: return "==";
    case Operator::NotEqual: return "!=";
    case Operator::GreaterOrEqual: return ">=";
    case Operator::Greater: return ">";
    case Operator::In: return "in";
    case Operator::NotIn: return "not-in";
    case Operator::ArrayContains: return "array-contains";
    case Operator::ArrayContainsAny: return "array-contains-any";
  }
  return "==";
}

Query Query::collection_of(std::string collection_path) {
  Query q;
  q.collection = std::move(collection_path);
  return q;
}

Query Query::collection_group(std::string collection_id) {
  Query q;
  q.collection = std::move(collection_id);
  q.group = true;
  return q;
}

Query& Query::where(FieldPath field, Operator op, Json value) {
  filters.push_back({std::move(field), op, std::move(value)});
  return *this;
}

Query& Query::where(FieldPath field, std::string_view op, Json value) {
  auto parsed = operator_from_text(op);
  if (!parsed && !fault_) fault_ = invalid("Unknown query operator \"" + std::string(op) + "\".");
  return where(std::move(field), parsed.value_or(Operator::Equal), std::move(value));
}

Query& Query::order_by(FieldPath field, Direction direction) {
  order.push_back({std::move(field), direction});
  return *this;
}

Query& Query::limit_to(size_t n) {
  limit = n;
  limit_to_last = false;
  return *this;
}

Query& Query::limit_to_last_n(size_t n) {
  limit = n;
  limit_to_last = true;
  return *this;
}

Query& Query::start_at(std::vector<Json> values) {
  start = Cursor{std::move(values), true};
  return *this;
}
Query& Query::start_after(std::vector<Json> values) {
  start = Cursor{std::move(values), false};
  return *this;
}
Query& Query::end_at(std::vector<Json> values) {
  end = Cursor{std::move(values), true};
  return *this;
}
Query& Query::end_before(std::vector<Json> values) {
  end = Cursor{std::move(values), false};
  return *this;
}

bool Query::covers_collection(std::string_view collection_path) const {
  return group ? id_of(collection_path) == collection : collection_path == collection;
}

Status validate_query(const Query& q) {
  if (q.fault_) return *q.fault_;
  if (q.group) {
    if (q.collection.find('/') != std::string::npos) return invalid("A collection group is named by one collection id.");
    if (auto s = validate_segment(q.collection, q.collection); !s) return s;
  } else if (auto s = validate_collection_path(q.collection); !s) {
    return s;
  }
  for (const auto& f : q.filters) {
    if (auto s = f.field.check(); !s) return s;
    if (auto s = validate_value(f.value, 0, false); !s) return s;
    const bool list_op = f.op == Operator::In || f.op == Operator::NotIn || f.op == Operator::ArrayContainsAny;
    if (list_op && (!f.value.is_array() || f.value.empty() || f.value.size() > kMaxDisjunction))
      return invalid("The filter \"" + std::string(operator_text(f.op)) + "\" needs a list of 1 to 30 values.");
    if (f.field.is_document_id() && (f.op == Operator::ArrayContains || f.op == Operator::ArrayContainsAny))
      return invalid("A document path is not a list.");
  }
  for (const auto& o : q.order)
    if (auto s = o.field.check(); !s) return s;
  if (q.limit && *q.limit == 0) return invalid("A query limit must be at least 1.");
  if (q.limit_to_last && q.order.empty()) return invalid("A query limited to its last documents needs an ordering.");
  for (const auto* c : {&q.start, &q.end})
    if (*c && (*c)->values.size() > q.order.size() + 1)
      return invalid("A query cursor has more values than the query has ordering fields.");
  return ok_status();
}

bool query_matches(const Query& q, const DocumentSnapshot& doc) {
  if (!doc.exists || !q.covers_collection(parent_of(doc.path))) return false;
  for (const auto& f : q.filters)
    if (!filter_matches(f, doc)) return false;
  for (const auto& o : q.order)
    if (!o.field.is_document_id() && !find_field(doc.data, o.field)) return false;
  return true;
}

std::vector<DocumentSnapshot> evaluate_query(const Query& q, std::vector<DocumentSnapshot> candidates) {
  const auto order = full_order(q);
  std::vector<Keyed> rows;
  rows.reserve(candidates.size());
  for (auto& doc : candidates) {
    if (!query_matches(q, doc)) continue;
    Keyed k;
    k.keys.reserve(order.size());
    for (const auto& o : order) {
      Json scratch;
      const Json* v = field_of(doc, o.field, scratch);
      k.keys.push_back(v ? *v : Json());
    }
    k.doc = std::move(doc);
    rows.push_back(std::move(k));
  }
  std::sort(rows.begin(), rows.end(),
            [&](const Keyed& a, const Keyed& b) { return compare_keys(order, a.keys, b.keys) < 0; });

  auto first = rows.begin(), last = rows.end();
  if (q.start) {
    const auto values = cursor_values(q, *q.start);
    first = std::find_if(rows.begin(), rows.end(), [&](const Keyed& r) {
      const int c = compare_keys(order, r.keys, values);
      return q.start->inclusive ? c >= 0 : c > 0;
    });
  }
  if (q.end) {
    const auto values = cursor_values(q, *q.end);
    last = std::find_if(first, rows.end(), [&](const Keyed& r) {
      const int c = compare_keys(order, r.keys, values);
      return q.end->inclusive ? c > 0 : c >= 0;
    });
  }
  if (q.limit && static_cast<size_t>(last - first) > *q.limit) {
    if (q.limit_to_last)
      first = last - static_cast<std::ptrdiff_t>(*q.limit);
    else
      last = first + static_cast<std::ptrdiff_t>(*q.limit);
  }
  std::vector<DocumentSnapshot> out;
  out.reserve(static_cast<size_t>(last - first));
  for (auto it = first; it != last; ++it) out.push_back(std::move(it->doc));
  return out;
}

namespace {
Result<FieldPath> field_from_json(const Json& j) {
  FieldPath path;
  if (j.is_string()) {
    path = FieldPath(j.get<std::string>());
  } else if (j.is_array() && std::all_of(j.begin(), j.end(), [](const Json& s) { return s.is_string(); })) {
    path = FieldPath::of(j.get<std::vector<std::string>>());
  } else {
    return invalid("A field is a dotted text or a list of segments.");
  }
  if (auto s = path.check(); !s) return s.error();
  return path;
}

Json field_to_json(const FieldPath& p) {
  if (p.is_document_id()) return "__name__";
  return p.segments();
}
}  // namespace

Result<Query> query_from_json(const Json& j) {
  if (!j.is_object() || !j.contains("collection") || !j["collection"].is_string())
    return invalid("A query names its collection.");
  const bool group = j.value("collectionGroup", false);
  Query q = group ? Query::collection_group(j["collection"].get<std::string>())
                  : Query::collection_of(j["collection"].get<std::string>());
  if (j.contains("where")) {
    if (!j["where"].is_array()) return invalid("\"where\" must be a list of filters.");
    for (const auto& f : j["where"]) {
      if (!f.is_object() || !f.contains("field") || !f.contains("op") || !f["op"].is_string())
        return invalid("A filter has a field, an operator and a value.");
      auto field = field_from_json(f["field"]);
      if (!field) return field.error();
      auto op = operator_from_text(f["op"].get<std::string>());
      if (!op) return invalid("Unknown query operator \"" + f["op"].get<std::string>() + "\".");
      q.where(field.value(), *op, f.value("value", Json()));
    }
  }
  if (j.contains("orderBy")) {
    if (!j["orderBy"].is_array()) return invalid("\"orderBy\" must be a list.");
    for (const auto& o : j["orderBy"]) {
      if (!o.is_object() || !o.contains("field")) return invalid("An ordering names its field.");
      auto field = field_from_json(o["field"]);
      if (!field) return field.error();
      const std::string dir = o.value("direction", "asc");
      if (dir != "asc" && dir != "desc") return invalid("An ordering's direction is \"asc\" or \"desc\".");
      q.order_by(field.value(), dir == "desc" ? Direction::Descending : Direction::Ascending);
    }
  }
  for (const char* key : {"limit", "limitToLast"}) {
    if (!j.contains(key)) continue;
    if (!j[key].is_number_integer() || j[key].get<int64_t>() < 1) return invalid("A query limit must be at least 1.");
    q.limit = j[key].get<size_t>();
    q.limit_to_last = std::string(key) == "limitToLast";
  }
  const std::pair<const char*, bool> starts[] = {{"startAt", true}, {"startAfter", false}};
  const std::pair<const char*, bool> ends[] = {{"endAt", true}, {"endBefore", false}};
  for (const auto& [key, inclusive] : starts)
    if (j.contains(key)) {
      if (!j[key].is_array()) return invalid("A cursor is a list of values.");
      q.start = Cursor{j[key].get<std::vector<Json>>(), inclusive};
    }
  for (const auto& [key, inclusive] : ends)
    if (j.contains(key)) {
      if (!j[key].is_array()) return invalid("A cursor is a list of values.");
      q.end = Cursor{j[key].get<std::vector<Json>>(), inclusive};
    }
  if (auto s = validate_query(q); !s) return s.error();
  return q;
}

Json to_json(const Query& q) {
  Json j = {{"collection", q.collection}};
  if (q.group) j["collectionGroup"] = true;
  if (!q.filters.empty()) {
    Json list = Json::array();
    for (const auto& f : q.filters)
      list.push_back({{"field", field_to_json(f.field)}, {"op", operator_text(f.op)}, {"value", f.value}});
    j["where"] = list;
  }
  if (!q.order.empty()) {
    Json list = Json::array();
    for (const auto& o : q.order)
      list.push_back({{"field", field_to_json(o.field)},
                      {"direction", o.direction == Direction::Descending ? "desc" : "asc"}});
    j["orderBy"] = list;
  }
  if (q.limit) j[q.limit_to_last ? "limitToLast" : "limit"] = *q.limit;
  if (q.start) j[q.start->inclusive ? "startAt" : "startAfter"] = q.start->values;
  if (q.end) j[q.end->inclusive ? "endAt" : "endBefore"] = q.end->values;
  return j;
}

}  // namespace lomaru::store
