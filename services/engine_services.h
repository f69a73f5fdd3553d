#pragma once
// One start-up for everything the engine reaches through hooks and registries: the model elements
// behind the model file (model-data hooks), the model language's old-syntax converter for the file
// reader, the store-backed language source, the solver entries, the network designers and the engine
// host. velmora, vlmrun, the test mains and the benches call InstallEngineServices once, after the
// private temporary folder exists, and nothing installs a hook from a static initialiser.
//
// A new solver or designer library adds its registration call to the installer table in
// engine_services.cpp (and its library to services/CMakeLists.txt); no program main changes.

#include <string>

#include "elements/string_helpers.h"

class EngineHost;
class ElementsModelData;

struct EngineServicesOptions {
  // Folder of the model elements' temporary XML file; empty: the private temporary folder.
  std::string workPath;
  // Folders searched for the task description files; empty: DefaultTaskFolders().
  StringList taskFolders;
  // The engine host (not owned); nullptr keeps the headless default.
  EngineHost* host = nullptr;
};

// Installs every service; calling it again replaces the installation.
void InstallEngineServices(const EngineServicesOptions& options = {});
// Frees the open model and removes what InstallEngineServices installed (hooks back to their
// defaults, solver entries removed). Safe to call when nothing is installed.
void RemoveEngineServices();
// The installed model elements; nullptr before InstallEngineServices.
ElementsModelData* InstalledModelData();

// Installs on construction and removes on destruction (program and bench mains).
class ScopedEngineServices {
 public:
  explicit ScopedEngineServices(const EngineServicesOptions& options = {}) { InstallEngineServices(options); }
  ~ScopedEngineServices() { RemoveEngineServices(); }
  ScopedEngineServices(const ScopedEngineServices&) = delete;
  ScopedEngineServices& operator=(const ScopedEngineServices&) = delete;
};
