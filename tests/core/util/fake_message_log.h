#pragma once
// Stands in for the model store's message log (built above this library): collects what is logged
// and exposes the Logging flag, for the lifetime of the object.

#include <string>

#include "core/util/messages.h"

class FakeMessageLog {
 public:
  static inline std::string text;
  static inline bool logging = false;
  static inline int clears = 0;

  FakeMessageLog() {
    text.clear();
    logging = false;
    clears = 0;
    MessageLogHooks hooks;
    hooks.logMessage = [](const char* line) {
      text += line;
      return 0;
    };
    hooks.clearLog = [] {
      text.clear();
      ++clears;
    };
    hooks.loggingOn = [] { return logging; };
    SetMessageLogHooks(hooks);
  }
  ~FakeMessageLog() { SetMessageLogHooks(MessageLogHooks{}); }
  FakeMessageLog(const FakeMessageLog&) = delete;
  FakeMessageLog& operator=(const FakeMessageLog&) = delete;
};
