#pragma once
// Errors are values: every fallible operation returns Result<T>.
#include <string>
#include <utility>
#include <variant>

namespace lomaru {

struct Error {
  std::string code;     // text code, e.g. "invalid-argument"
  std::string message;  // the system's own text, shown as it stands
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<T>(state_); }
  const T& value() const& { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  const Error& error() const { return std::get<Error>(state_); }

  T value_or(T fallback) const { return ok() ? value() : std::move(fallback); }

 private:
  std::variant<T, Error> state_;
};

struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace lomaru

// Early returns for Result values:
//   LOMARU_TRY(store.write(...));                  returns the error of a failed Result
//   LOMARU_TRY_ASSIGN(auto profile, read(uid));    declares `profile` from a Result's value
#define LOMARU_CONCAT_INNER(a, b) a##b
#define LOMARU_CONCAT(a, b) LOMARU_CONCAT_INNER(a, b)
#define LOMARU_TRY(expr)                                      \
  do {                                                        \
    auto&& lomaru_try_result_ = (expr);                       \
    if (!lomaru_try_result_.ok()) return lomaru_try_result_.error(); \
  } while (0)
#define LOMARU_TRY_ASSIGN_IMPL(result, lhs, expr) \
  auto result = (expr);                           \
  if (!result.ok()) return result.error();        \
  lhs = std::move(result).value()
#define LOMARU_TRY_ASSIGN(lhs, expr) LOMARU_TRY_ASSIGN_IMPL(LOMARU_CONCAT(lomaru_try_, __LINE__), lhs, expr)
