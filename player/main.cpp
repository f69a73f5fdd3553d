// The vistor program: the diagram window in its player flavour with the player window, then the
// event loop.
#include <QApplication>
#include <exception>

#include "diagram/editor/editor_window.h"
#include "platform/dialogs.h"
#include "platform/gui/qt_dialogs.h"
#include "platform/gui/screen_placement.h"
#include "platform/gui/text_paste_guard.h"
#include "platform/numeric.h"
#include "player/gui/player_program.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Numbers in diagram and data files use C conventions whatever the user's locale.
  SetCNumericLocale();
  GuardTextPastes();
  QApplication::setApplicationName("Vistor");
  QApplication::setApplicationDisplayName("Vistor");
  QtDialogService dialogs("Vistor");
  ScopedDialogService installed(&dialogs);
  KeepWindowsWithinScreen();
  try {
    PlayerProgram program;
    program.Install();
    // The diagram window makes the player window; the comment and reference windows are the
    // diagram window's own.
    auto* editor = new TfrmGLMain(nullptr);
    program.MakeFontDialog();
    editor->show();
    const int code = app.exec();
    return code;
  } catch (const std::exception& e) {
    ErrorBox(e.what());
  } catch (...) {
    ErrorBox("");
  }
  return 1;
}
