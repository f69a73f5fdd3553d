#pragma once
// What the reader fuzzers share: a private folder that stands for the user's home, settings, work
// and current folders (so a run writes nowhere else), the shipped program folder, a silent user,
// and the engine's services installed as the programs install them.

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/store/message_log.h"
#include "core/store/model_file.h"
#include "core/store/model_store.h"
#include "engine/tasks/model_tasks.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "services/engine_services.h"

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

inline const std::string& ReaderFolder() {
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

// Sets up the process once: folders, program folder, locale, application object, dialogs and,
// with services, the model elements, solvers and designers behind the model file.
inline void StartReaderSession(bool services) {
  const std::string& base = ReaderFolder();
  for (const char* sub : {"/home", "/home/Documents", "/config", "/runtime", "/work"})
    if (std::system(("mkdir -p '" + base + sub + "'").c_str()) != 0) std::abort();
  ::chmod((base + "/runtime").c_str(), 0700);
  ::setenv("HOME", (base + "/home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (base + "/runtime").c_str(), 1);
  ::setenv("XDG_DOCUMENTS_DIR", (base + "/home/Documents").c_str(), 1);
  ::setenv("VELMORA_HOME", VELMORA_PROGRAM_FOLDER, 1);
  static int argc = 1;
  static char name[] = "velmora-fuzz";
  static char* argv[] = {name, nullptr};
  new QCoreApplication(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  static SilentDialogs silent;
  SetDialogService(&silent);
  if (!SetWorkFolder(base + "/work")) std::abort();
  if (!SetCurrentFolder(base + "/work")) std::abort();
  if (!CreatePrivateTempFolder()) std::abort();
  if (services) InstallEngineServices();
}

// Puts the input into a file of the private folder and returns its name.
inline std::string WriteReaderInput(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = ReaderFolder() + "/" + name;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);
  return path;
}

// Opens a copy of the shipped blank model, as after File/New.
inline void OpenBlankModel() {
  ModelOpen = 0;
  FreeModelStore();
  const std::string target = ReaderFolder() + "/work/blank.vmr";
  const std::string source = std::string(VELMORA_PROGRAM_FOLDER) + "/bl.vmr";
  if (std::system(("cp '" + source + "' '" + target + "'").c_str()) != 0) std::abort();
  ModelFilePath = target;
  if (open_model() != 0) std::abort();
}
