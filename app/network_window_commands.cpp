// The main window's commands that open the network editing windows (model options, pathway finder,
// reaction and compound dialogs, compound exchange). The windows and their work belong to network/;
// these only guard and start them.

#include "app/form/preferences.h"
#include "app/main_window.h"
#include "engine/tasks/model_tasks.h"
#include "network/gui/element_windows.h"
#include "network/gui/pathway_windows.h"
#include "network/gui/web_links.h"

void TfrmMain::BindNetworkWindowCommands() {
  Bind("Button4", &TfrmMain::Button4Click);
  NetworkDialogsModelToForm = [this] { ModelToForm(); };
  WebBrowserProgram = [] { return Preferences.NetscapeLocation; };
}

void TfrmMain::Button4Click() {
  if (ModelOpen) ShowModelOptionsWindow();
}
