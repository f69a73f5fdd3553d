#pragma once
// Sets a process-wide value for one scope and puts the previous value back when the scope ends,
// on every path out of it (return, break, exception). The runners' settings swaps use it, so no
// path can leave a record changed.

#include <utility>

template <typename T>
class ScopedValue {
 public:
  ScopedValue(T& target, T value) : target_(target), saved_(target) { target_ = std::move(value); }
  ~ScopedValue() { target_ = std::move(saved_); }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

 private:
  T& target_;
  T saved_;
};
