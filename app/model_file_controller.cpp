#include "app/model_file_controller.h"

#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "app/all_tables_window.h"
#include "app/app_windows.h"
#include "app/form/main_form.h"
#include "app/form/preferences.h"
#include "app/qt_form_view.h"
#include "app/tofm_window.h"
#include "core/lang/model_language.h"
#include "core/store/model_file.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"
#include "elements/elements_hooks.h"
#include "elements/sbml_loader/sbml_module.h"
#include "elements/string_helpers.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/run_state.h"
#include "network/rct_import.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/safe_save.h"
#include "app/form/run_session.h"
#include "elements/sbml/sbml_messages.h"

namespace {
constexpr const char* kModelFilter = "VMR|*.vmr|All|*.*";

// A file chosen in a dialog moves the current folder with it, as the model commands expect.
std::optional<std::string> ChooseFile(bool save, const std::string& folder, const std::string& fileName,
                                      const char* filter, const char* extension) {
  FileDialogRequest request;
  request.save = save;
  request.folder = folder;
  request.fileName = fileName;
  request.filter = filter;
  // The save dialog adds the extension itself, so that it asks before a file of the full name is
  // replaced.
  if (save && extension) request.defaultExtension = extension;
  std::optional<std::string> chosen = Dialogs().chooseFile(request);
  if (!chosen) return chosen;
  // The default extension is added to a name typed without one.
  if (PathExtension(*chosen).empty() && extension) *chosen += std::string(".") + extension;
  SetCurrentFolderFromFile(*chosen);
  return chosen;
}
}  // namespace

ModelFileController::ModelFileController(const FeatureContext& context, ModelFileHooks hooks, QObject* parent)
    : QObject(parent), context_(context), hooks_(std::move(hooks)) {
  context_.bind("New1", [this] { NewModel(); });
  context_.bind("SpeedButton5", [this] { NewModel(); });
  context_.bind("Open1", [this] { OpenModel(); });
  context_.bind("SpeedButton1", [this] { OpenModel(); });
  context_.bind("Save1", [this] { SaveModel(); });
  context_.bind("SpeedButton2", [this] { SaveModel(); });
  context_.bind("SaveAs1", [this] { SaveModelAs(); });
  context_.bind("SpeedButton4", [this] { SaveModelAs(); });
  context_.bind("NewfromACSCII1", [this] { ImportRct(); });
  context_.bind("Newfrom1", [this] { ImportSbml(); });
  context_.bind("ExportSBML1", [this] { ExportSbml(); });
  context_.bind("AddRHSandIVfromanotherVMR1", [this] { AddTextsFromAnotherModel(); });
}

bool ModelFileController::MayReplaceModel() {
  return !context_.session->Busy() && PrepareNewModel() && hooks_.closeModelTextWindows() &&
         AskSaveBeforeReplacing();
}

void ModelFileController::ShowTitle(const std::string& separator, const std::string& path) {
  context_.window->setWindowTitle(QString::fromStdString(hooks_.programTitle + separator) +
                                  QString::fromLocal8Bit(path.c_str()));
}

void ModelFileController::ShowModelTitle() {
  ShowTitle(" - ", ModelFilePath);
}

void ModelFileController::ClearCharts() {
  if (TfrmAllTables* allTables = context_.windows->allTables) allTables->ClearAllCharts();
  // The value display showed the previous model's last point, the fitter's Info its last fit.
  context_.view->setText("BitBtn8", "0.0");
  context_.view->setText("BitBtn50", "0");
  context_.view->setText("Panel2", "");
}

bool ModelFileController::PrepareNewModel() {
  // The probe has a name of its own, so no file of the work folder is opened or removed.
  std::string probe;
  FILE* file = CreateUniqueFile(WorkPathString(), "temp", ".tmp", probe);
  if (!file) {
    ShowMessage("This drive is read only. Go to the Preferences and change work path.",
                "Please change work path");
    return false;
  }
  std::fclose(file);
  std::remove(probe.c_str());
  return true;
}

bool ModelFileController::AskSaveBeforeReplacing() {
  if (!ModelOpen) return true;
  const int answer = AskQuestion("Would you like to save your work?", "Closing previous file...",
                                 MsgIcon::Question, MsgYes | MsgNo | MsgCancel, MsgCancel);
  if (answer == MsgCancel) return false;
  if (answer == MsgYes) return SaveModel();
  return true;
}

void ModelFileController::NewModel() {
  if (!MayReplaceModel()) return;
  TfrmTOfM::Choose(context_.windows->tofm, context_.window);
  const std::optional<std::string> chosen =
      ChooseFile(true, CurrentFolder(), "problem1", kModelFilter, "vmr");
  if (!chosen) return;
  RemoveTemporaryFiles();
  ClearCharts();
  ModelFilePath = *chosen;
  new_model_from_template();
  context_.elements->Lists().ClearSpecies();
  context_.elements->Lists().ClearCompartments();
  context_.modelToForm();
  context_.syncElementLists();
  ShowTitle("", ModelFilePath);
}

void ModelFileController::OpenModel() {
  if (!MayReplaceModel()) return;
  if (openFolder_.empty()) openFolder_ = WorkPathString() + "Examples/";
  const std::string folder = ModelFilePath.empty() ? openFolder_ : PathFolder(ModelFilePath);
  const std::string name = ModelFilePath.empty() ? "*.vmr" : PathFileName(ModelFilePath);
  const std::optional<std::string> chosen = ChooseFile(false, folder, name, kModelFilter, nullptr);
  // A file that is no model file is refused before anything of the open model goes.
  if (!chosen || !ModelFileKindAccepted(*chosen)) return;
  RemoveTemporaryFiles();
  ClearCharts();
  ModelFilePath = *chosen;
  context_.elements->Lists().ClearSpecies();
  context_.elements->Lists().ClearCompartments();
  LoadModelAndFill();
  context_.syncElementLists();
}

void ModelFileController::LoadModelAndFill() {
  if (open_model() != 0) {
    ::DisableModelControls(*context_.view);
    return;
  }
  context_.modelToForm();
  ShowTitle(" - ", ModelFilePath);
}

bool ModelFileController::SaveModel() {
  if (!RequireOpenModel("Use File->Open(New) First")) return false;
  if (context_.formToModel() == 1) return false;
  return WriteModelFile() == 0;
}

void ModelFileController::SaveModelAs() {
  if (context_.session->Busy() || !RequireOpenModel("Use File->Open(New) First")) return;
  const std::optional<std::string> chosen =
      ChooseFile(true, PathFolder(ModelFilePath), PathFileName(ModelFilePath), kModelFilter, "vmr");
  if (!chosen) return;
  SaveAsPath = *chosen;
  if (std::filesystem::exists(SaveAsPath) &&
      AskQuestion("Would you really like to rewrite it?", SaveAsPath.c_str(), MsgIcon::None, MsgYes | MsgNo,
                  MsgNo) != MsgYes)
    return;
  if (context_.formToModel() == 1) return;
  if (save_model_as() != 0) return;
  ShowTitle(" - ", SaveAsPath);
}

void ModelFileController::ImportRct() {
  if (!MayReplaceModel()) return;
  ModelVariant = 0;
  const std::optional<std::string> rct = ChooseFile(
      false, CurrentFolder(), "", "RCT file|*.rct|RCT file from NotePad|*.rct.txt|all files|*.*", nullptr);
  if (!rct) return;
  const std::string name = PathFileName(*rct);
  std::string modelPath = PathJoin(PathFolder(*rct), name.substr(0, name.find('.')) + ".vmr");
  const std::optional<std::string> chosen =
      ChooseFile(true, PathFolder(modelPath), PathFileName(modelPath), kModelFilter, "VMR");
  // Cancel ends the import: no model file is made under the proposed name.
  if (!chosen) return;
  modelPath = *chosen;
  ResetParserErrors();
  std::string error;
  const bool imported = ImportRctIntoNewModel(*rct, modelPath, &error);
  // The import's box says something only when the text was not taken: the parser's lines say
  // where it went wrong. A text that was not taken leaves no model file and the open model as it
  // was.
  if (!imported)
    ShowMessage(CollectedParserErrors().empty() ? error : CollectedParserErrors() + error,
                "Import ASCII delimitered", MsgIcon::Error);
  if (!imported && ModelFilePath != modelPath) return;
  context_.elements->Lists().ClearSpecies();
  context_.elements->Lists().ClearCompartments();
  ShowImportedModel();
}

void ModelFileController::ImportSbml() {
  if (!MayReplaceModel()) return;
  const std::optional<std::string> sbml =
      ChooseFile(false, CurrentFolder(), "", "SBML|*.xml|All files|*.*", "SBML");
  if (!sbml) return;
  std::string modelPath = *sbml + ".vmr";
  const std::optional<std::string> chosen =
      ChooseFile(true, PathFolder(modelPath), PathFileName(modelPath), kModelFilter, "VMR");
  // Cancel ends the import: no model file is made under the proposed name.
  if (!chosen) return;
  modelPath = *chosen;
  std::string error;
  const int wasOpen = ModelOpen;
  // Reading a large file takes seconds: Stop is offered meanwhile, and the commands that would
  // change the model are greyed.
  context_.session->BeginLongCommand();
  const bool imported = ImportSbmlThroughModule(*sbml, modelPath, context_.elements->Lists(), &error);
  context_.session->EndLongCommand(kSbmlImportStoppedText);
  // A refused file or an import that stops early (its reason already shown) leaves the window with
  // the model it had, or none; only a model that could not be opened again is gone.
  if (!imported) {
    if (wasOpen && !ModelOpen) ::DisableModelControls(*context_.view);
    return;
  }
  ShowImportedModel();
}

void ModelFileController::ShowImportedModel() {
  ClearCharts();
  ShowTitle(" - ", ModelFilePath);
  if (!ModelOpen) {
    ::DisableModelControls(*context_.view);
    return;
  }
  context_.modelToForm();
  context_.syncElementLists();
}

void ModelFileController::ExportSbml() {
  if (context_.session->Busy() || !RequireOpenModel("Use File->Open(New) First")) return;
  hooks_.beginRun();
  const std::string proposed = PathJoin(PathFolder(ModelFilePath), BaseFileName(ModelFilePath) + ".xml");
  const std::optional<std::string> chosen =
      ChooseFile(true, PathFolder(proposed), PathFileName(proposed), "SBML model|*.xml|All Files|*.*", "xml");
  std::string error;
  if (chosen && !ExportSbmlThroughModule(*chosen, context_.elements->Lists(), &error)) {
    if (error == "Please look at messages")
      ShowMessage(error, "Warning: In RHS or Initial Values or Fiter conditions");
    else
      ShowMessage("Export SBML: " + error, hooks_.programTitle.c_str(), MsgIcon::Error);
  }
  hooks_.endRun();
  if (error == "Please look at messages") context_.showMessages();
}

void ModelFileController::AddTextsFromAnotherModel() {
  if (context_.session->Busy() || !RequireOpenModel("Use File->Open(New) First")) return;
  ImportModelPath.clear();
  const std::optional<std::string> chosen =
      ChooseFile(false, CurrentFolder(), "*.vmr", kModelFilter, nullptr);
  if (!chosen || !ModelFileKindAccepted(*chosen)) return;
  ImportModelPath = *chosen;
  if (ImportRhsAndIvFromModelFile()) context_.modelToForm();
}

void ModelFileController::RemoveTemporaryFiles() {
  std::error_code ignored;
  if (!ModelFilePath.empty()) RemoveModelTextTempFiles();
  const std::string folder = TempDir.empty() ? PrivateTempFolder() + "/" : TempDir;
  std::filesystem::remove(folder + "temp.tmp", ignored);
  std::filesystem::remove(folder + "parser_error.out", ignored);
}
