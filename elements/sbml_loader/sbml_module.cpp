#include "elements/sbml_loader/sbml_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "elements/sbml/sbml_messages.h"
#include "elements/sbml_loader/sbml_driver.h"
#include "elements/sbml_loader/sbml_exchange.h"
#include "platform/dialogs.h"

namespace {

namespace fs = std::filesystem;

// The places the module is looked for: beside the executable (a program folder) and the build's
// library folder beside bin/.
std::vector<fs::path> moduleCandidates() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path folder = program.parent_path();
  return {folder / kSbmlModuleFileName, folder.parent_path() / "lib" / kSbmlModuleFileName};
}

const SbmlExchange* tryLoad(const fs::path& path, std::string* reason) {
  // Every symbol is bound now, so a module that does not fit this program is refused here with
  // the loader's reason instead of failing in the middle of an import.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = dlerror();
    *reason = why ? why : "cannot be loaded";
    return nullptr;
  }
  using Entry = const SbmlExchange* (*)();
  const auto entry = reinterpret_cast<Entry>(dlsym(module, kSbmlModuleEntry));
  const SbmlExchange* exchange = entry ? entry() : nullptr;
  if (!exchange || exchange->size != sizeof(SbmlExchange)) {
    *reason = path.string() + " is not this program's SBML module";
    dlclose(module);
    return nullptr;
  }
  // The module stays loaded to the end of the process: libSBML's own static objects live in it.
  return exchange;
}

}  // namespace

const SbmlExchange* LoadSbmlModule(std::string* error) {
  static const SbmlExchange* loaded = nullptr;
  if (loaded) return loaded;
  std::string reason = "the program's folder is unknown";
  std::string tried;
  for (const fs::path& candidate : moduleCandidates()) {
    std::error_code ec;
    if (!fs::exists(candidate, ec)) {
      tried += (tried.empty() ? "" : ", ") + candidate.string();
      continue;
    }
    loaded = tryLoad(candidate, &reason);
    if (loaded) return loaded;
    if (error) *error = "SBML import and export are not available: " + reason;
    return nullptr;
  }
  if (!tried.empty()) reason = std::string(kSbmlModuleFileName) + " is in none of " + tried;
  if (error) *error = "SBML import and export are not available: " + reason;
  return nullptr;
}

bool ImportSbmlThroughModule(const std::string& sbmlPath, const std::string& modelPath, ElementLists& lists,
                             std::string* error, const SbmlImportOptions& options) {
  std::string reason;
  const SbmlExchange* exchange = LoadSbmlModule(&reason);
  if (!exchange) {
    if (options.showRefusal) ShowMessage(reason, kSbmlImportCaption, MsgIcon::Error);
    if (error) *error = reason;
    return false;
  }
  return exchange->importIntoNewModel(sbmlPath, modelPath, lists, error, options);
}

bool ExportSbmlThroughModule(const std::string& path, ElementLists& lists, std::string* error) {
  const SbmlExchange* exchange = LoadSbmlModule(error);
  return exchange && exchange->exportCommand(path, lists, error);
}

int RunVlmrunThroughSbmlModule(const std::vector<std::string>& args, ElementLists& lists,
                               const std::string& workFolder, std::ostream& out, std::ostream& err) {
  return RunVlmrunWithSbmlExchange(args, lists, workFolder, out, err, LoadSbmlModule);
}
