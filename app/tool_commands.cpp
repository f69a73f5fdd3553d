// The Tools menu's commands that reach the network tool windows, the enzyme database and the
// thesaurus. The windows and the work belong to network/; these only guard and start them.

#include "app/form/preferences.h"
#include "app/main_window.h"
#include "network/gui/enzyme_window.h"
#include "network/gui/graph_window.h"
#include "network/gui/reports_window.h"
#include "network/gui/thesaurus_windows.h"
#include "network/thesaurus/thesaurus_report.h"
#include "network/thesaurus/thesaurus_store.h"

namespace {
LigandDBHost MainWindowHost(TfrmMain* window) {
  LigandDBHost host;
  host.modelToForm = [window] { window->ModelToForm(); };
  host.disableModelControls = [window] { window->DisableModelControls(); };
  host.setRunActive = [window](bool active) { window->SetRunActive(active); };
  return host;
}
}  // namespace

void TfrmMain::BindToolCommands() {
  Bind("LaunchCompoundClient1", &TfrmMain::LaunchCompoundClient1Click);
  Bind("GraphAnalyzer1", &TfrmMain::GraphAnalyzer1Click);
  Bind("LoadEnzymes", &TfrmMain::LoadEnzymesClick);
  Bind("CompoundsReactionsReport", &TfrmMain::CompoundsReactionsReportClick);
  Bind("QuickLoadEnzymeDB1", &TfrmMain::QuickLoadEnzymeDB1Click);
  Bind("ThesaurusReportProcessing1", &TfrmMain::ThesaurusReportProcessing1Click);
  Bind("ResetMTXMLstatus1", &TfrmMain::ResetMTXMLstatus1Click);
  Bind("ResetEnzymeDBstatus1", &TfrmMain::ResetEnzymeDBstatus1Click);
}

void TfrmMain::LaunchCompoundClient1Click() {
  ThesaurusPreferences preferences;
  preferences.useLocalXmlParser = Preferences.UseLocalXmlParser != 0;
  preferences.useOldClient = Preferences.UseOldClientServer != 0;
  preferences.mtVersion = Preferences.MtVersion;
  LaunchCompoundClient(preferences);
}

void TfrmMain::GraphAnalyzer1Click() {
  if (!Guard("Use File->Open First")) return;
  ShowGraphAnalysisWindow();
}

void TfrmMain::CompoundsReactionsReportClick() {
  if (!Guard("Use File->Open First")) return;
  ShowReportsWindow();
}

void TfrmMain::LoadEnzymesClick() {
  if (Busy()) return;
  LoadEnzymesCommand(MainWindowHost(this));
}

void TfrmMain::QuickLoadEnzymeDB1Click() {
  if (Busy()) return;
  QuickEnzymeDBReportCommand(MainWindowHost(this));
}

void TfrmMain::ThesaurusReportProcessing1Click() {
  ThesaurusReportProcessing();
}

void TfrmMain::ResetMTXMLstatus1Click() {
  MTResetStatus();
}

void TfrmMain::ResetEnzymeDBstatus1Click() {
  ResetEnzymeDBStatus();
}

void TfrmMain::ResetEnzymeDBStatus() {
  ::ResetEnzymeDBStatus();
}
