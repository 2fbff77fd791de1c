#pragma once
// One way to hand back "a value, or why not", for results DOS does not see (those are
// dos::Status): the failure carries the message the user is shown and, where the host gave
// one, its errno.
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace zipnav::dos {

struct Failure {
  std::string message;
  int code = 0;  // the host's errno, or 0
};

// A full disk or a spent quota: what the user is told as "Not enough disk space".
bool IsNoSpace(int code);
// The text of a host error: "Not enough disk space" for IsNoSpace, whatever call met it;
// strerror's otherwise.
std::string HostErrorText(int code);
// "what: " and the text of errno, with errno as the code.
Failure HostFailure(const std::string& what);
// The exit code of a tool that failed for want of disk space, which its caller tells apart
// from other failures (PKUNZIP's "disk full").
inline constexpr int kExitNoSpace = 50;

template <typename T>
class [[nodiscard]] Result {
 public:
  // From anything a T is made of (a derived pointer for a base one, text for a string).
  template <typename U = T>
    requires std::is_constructible_v<T, U&&> &&
             (!std::is_same_v<std::remove_cvref_t<U>, Failure>) &&
             (!std::is_same_v<std::remove_cvref_t<U>, Result>)
  Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Failure& failure() const { return std::get<1>(state_); }
  const std::string& message() const { return failure().message; }
  int code() const { return failure().code; }

 private:
  std::variant<T, Failure> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)) {}

  bool ok() const { return !failure_; }
  explicit operator bool() const { return ok(); }
  const Failure& failure() const { return *failure_; }
  const std::string& message() const { return failure_->message; }
  int code() const { return failure_->code; }

 private:
  std::optional<Failure> failure_;
};

}  // namespace zipnav::dos
