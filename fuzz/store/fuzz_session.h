#pragma once
// What both store fuzzers share: a private folder, a silent user, and a model store made once.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/store/model_file.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"
#include "platform/dialogs.h"

// Answers every message with its default button and keeps nothing.
class SilentDialogs : public DialogService {
 public:
  int showMessage(const MessageRequest& request) override { return request.defaultButton; }
  std::optional<std::string> chooseFile(const FileDialogRequest&) override { return std::nullopt; }
  std::optional<uint32_t> chooseColour(uint32_t, const std::string&) override { return std::nullopt; }
  std::optional<FontChoice> chooseFont(const FontChoice&, const std::string&) override {
    return std::nullopt;
  }
};

inline const std::string& FuzzFolder() {
  static std::string folder = [] {
    // In the folder the fuzzer runs in, so a run leaves nothing elsewhere.
    char pattern[] = "velmora-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    char* absolute = realpath(made, nullptr);
    if (!absolute) std::abort();
    std::string folder(absolute);
    std::free(absolute);
    return folder;
  }();
  return folder;
}

inline void StartFuzzSession() {
  static SilentDialogs silent;
  SetDialogService(&silent);
  TempDir = FuzzFolder() + "/";
  if (AllocateModelStore() != 1) std::abort();
}

// Puts the input into a file of the private folder and returns its name.
inline std::string WriteFuzzInput(const char* name, const uint8_t* data, size_t size) {
  std::string path = FuzzFolder() + "/" + name;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);
  return path;
}
