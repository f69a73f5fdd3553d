// The velmora program: numeric locale, single-instance guard, folders and dialogs, then the main
// window.
#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>

#include <string>

#include "core/util/version.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/gui/qt_dialogs.h"
#include "platform/numeric.h"
#include "platform/single_instance.h"
#include "services/engine_services.h"

namespace {
constexpr const char* kProductName = "Velmora";
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Qt applies the user's locale on Unix; every number the system reads or writes uses C conventions.
  SetCNumericLocale();
  QApplication::setApplicationName(kProductName);

  QtDialogService dialogs(kProgramVersionText);
  ScopedDialogService installed(&dialogs);

  SingleInstanceGuard guard(kProductName);
  if (!guard.Acquire()) {
    InfoBox("Velmora is running", "Information");
    return 0;
  }

  std::string error;
  if (!CreatePrivateTempFolder(&error)) {
    ErrorBox(error.c_str());
    return 1;
  }

  // A model named on the command line is taken relative to the folder the program was started in,
  // before the current folder moves to the work folder; then the current folder follows it.
  std::string commandLineModel;
  if (argc > 1)
    commandLineModel =
        QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath().toLocal8Bit().toStdString();
  StartInWorkFolder();
  if (!commandLineModel.empty()) SetCurrentFolderFromFile(commandLineModel);

  // The solvers, the model elements behind the model file and the other engine hooks.
  InstallEngineServices();

  QMainWindow window;
  window.setObjectName("frmMain");
  window.setWindowTitle(kProgramVersionText);
  window.resize(1024, 720);
  window.show();
  const int status = app.exec();
  RemoveEngineServices();
  RemovePrivateTempFolder();
  return status;
}
