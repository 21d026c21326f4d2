#pragma once
// An environment variable set (or unset) for the life of the object; the
// value it had before, or its absence, comes back at the end, so a test
// leaves nothing behind for the tests that run after it.

#include <cstdlib>
#include <optional>
#include <string>

class ScopedEnvVar {
public:
  // value nullptr: the variable is unset for the scope.
  ScopedEnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ScopedEnvVar(const char* name, const std::string& value) : ScopedEnvVar(name, value.c_str()) {}
  ~ScopedEnvVar() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedEnvVar(const ScopedEnvVar&) = delete;
  ScopedEnvVar& operator=(const ScopedEnvVar&) = delete;

  // Another value within the same scope; nullptr unsets.
  void Set(const char* value) {
    if (value != nullptr) {
      ::setenv(name_.c_str(), value, 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  void Set(const std::string& value) { Set(value.c_str()); }

private:
  std::string name_;
  std::optional<std::string> old_;
};
