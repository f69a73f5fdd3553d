#include "app/program.h"

#include <QFileInfo>
#include <QTableWidget>

#include <csignal>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/all_tables_window.h"
#include "app/experimental_data_controller.h"
#include "app/fba_window.h"
#include "app/main_window.h"
#include "app/network_windows_controller.h"
#include "app/optimization_options_window.h"
#include "app/qt_form_view.h"
#include "app/text_window_controller.h"
#include "app/tofm_window.h"
#include "app/tools_controller.h"
#include "core/store/model_data_hooks.h"
#include "core/store/model_store.h"
#include "elements/elements_hooks.h"
#include "elements/gui/elements_info_window.h"
#include "engine/ode/ode_driver.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/model_tasks.h"
#include "network/gui/thesaurus_windows.h"
#include "network/gui/tool_progress.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/gui/screen_placement.h"
#include "platform/single_instance.h"
#include "services/engine_services.h"

namespace {
constexpr const char* kProductName = "Velmora";

// The charts lay their curves out a few times a second during a run, each time in buffers of a few
// hundred kilobytes. Handed back to the system after each layout, that memory is faulted in again
// page by page at the next one, which costs more than the layout itself; kept by the allocator, it
// is reused. The program keeps at most this much freed memory.
void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  constexpr int kKeptBytes = 64 << 20;
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, kKeptBytes);
#endif
}
}  // namespace

ElementsModelData* InstallVelmoraServices() {
  // The solvers, designers and model elements; the main window then takes the model-data hooks and
  // the engine host over, passing the model data on to the installed elements.
  InstallEngineServices();
  return InstalledModelData();
}

VelmoraProgram::VelmoraProgram() = default;

VelmoraProgram::~VelmoraProgram() {
  Finish();
}

bool VelmoraProgram::Start(const std::vector<std::string>& arguments) {
  KeepFreedMemoryForReuse();
  guard_ = std::make_unique<SingleInstanceGuard>(kProductName);
  if (!guard_->Acquire()) {
    const std::string problem = guard_->Problem();
    guard_.reset();
    // A lock path that cannot be used is no running instance; say what is in the way.
    if (!problem.empty())
      ErrorBox(problem.c_str());
    else
      InfoBox("Velmora is running", "Information");
    return false;
  }
  std::string error;
  if (!CreatePrivateTempFolder(&error)) {
    ErrorBox(error.c_str());
    return false;
  }
  // A program ended by a signal leaves no model texts and no half-saved files behind.
  RemoveTemporariesOnEndingSignals();
  // A model named on the command line is taken relative to the folder the program was started in,
  // before the current folder moves to the work folder; then the current folder follows it.
  std::string commandLineModel;
  if (!arguments.empty())
    commandLineModel = QFileInfo(QString::fromLocal8Bit(arguments[0].c_str()))
                           .absoluteFilePath()
                           .toLocal8Bit()
                           .toStdString();
  StartInWorkFolder();
  if (!commandLineModel.empty()) SetCurrentFolderFromFile(commandLineModel);

  elements_ = InstallVelmoraServices();
  KeepWindowsWithinScreen();

  // The application's windows, in their order; the main window first.
  main_ = std::make_unique<TfrmMain>(*elements_, windows_);
  created_.push_back(main_->objectName().toStdString());
  SetEngineHost(&main_->Session());
  windows_.tofm = new TfrmTOfM(main_.get());
  created_.push_back(windows_.tofm->objectName().toStdString());
  windows_.fba = new TfrmFBAForm(main_.get());
  windows_.fba->FollowRuns(main_->Session());
  created_.push_back(windows_.fba->objectName().toStdString());
  TfrmAllTables* allTables = new TfrmAllTables(main_.get());
  windows_.allTables = allTables;
  allTables->FollowRuns(main_->Session());
  created_.push_back(allTables->objectName().toStdString());
  windows_.options = new TOptionsForm(main_.get());
  created_.push_back(windows_.options->objectName().toStdString());
  main_->View().attachGrid("StringGrid2", allTables->StringGrid2());
  main_->View().attachGrid("StringGrid4", allTables->StringGrid4());
  main_->ExperimentalData().AttachGridPopupMenu(allTables->StringGrid2());
  main_->ExperimentalData().AttachGridPopupMenu(allTables->StringGrid4());
  allTables->NetworkGridReleased = [networkWindows = &main_->NetworkWindows()](int column, int row) {
    networkWindows->NetworkGridReleased(column, row);
  };
  TfrmElementsInfo* elementsInfo = new TfrmElementsInfo(elements_->Lists(), main_.get());
  windows_.elementsInfo = elementsInfo;
  elementsInfo->setObjectName("frmElementsInfo");
  created_.push_back(elementsInfo->objectName().toStdString());
  elements_->SetListsChanged([this] {
    if (windows_.elementsInfo) {
      windows_.elementsInfo->ShowCompartments();
      windows_.elementsInfo->ShowSpecies();
    }
  });
  // The thesaurus connectors live for the whole run; the old one starts listening now.
  main_->Tools().Thesaurus().Create();
  TfrmMain* window = main_.get();
  SetToolMessagesCommand([window] { window->TextWindows().OpenMessages(); });
  main_->SetCommandLineModel(commandLineModel);
  main_->show();
  return true;
}

void VelmoraProgram::Finish() {
  if (main_) {
    elements_->SetListsChanged(nullptr);
    SetEngineHost(nullptr);
    SetToolMessagesCommand(nullptr);
    main_->Tools().Thesaurus().Destroy();
    main_->Tools().ResetEnzymeDBStatus();
    main_.reset();
    // The model store stays until here; its release still reaches the model elements.
    SetModelDataHooks(elements_);
    FreeModelStore();
    ModelOpen = 0;
    RemoveEngineServices();
    RemovePrivateTempFolder();
  }
  elements_ = nullptr;
  guard_.reset();
}
