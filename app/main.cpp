// The velmora program: numeric locale and dialogs, then the program's start, its event loop and
// its end.
#include <QApplication>

#include <string>
#include <vector>

#include "app/program.h"
#include "core/util/version.h"
#include "platform/dialogs.h"
#include "platform/gui/qt_dialogs.h"
#include "platform/gui/text_paste_guard.h"
#include "platform/numeric.h"

int main(int argc, char** argv) {
  // No ResetProcessState() here: a fresh process already holds the state it puts back.
  QApplication app(argc, argv);
  // Qt applies the user's locale on Unix; every number the system reads or writes uses C conventions.
  SetCNumericLocale();
  GuardTextPastes();
  QApplication::setApplicationName("Velmora");
  QApplication::setApplicationDisplayName(kProgramVersionText);

  QtDialogService dialogs(kProgramVersionText);
  ScopedDialogService installed(&dialogs);

  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  VelmoraProgram program;
  if (!program.Start(arguments)) return 0;
  app.exec();
  program.Finish();
  return 0;
}
