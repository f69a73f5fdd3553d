// The Tools menu's "Internet Browser" and "Reset Ignore Warnings flags".
#include <QDesktopServices>
#include <QUrl>

#include "app/form/preferences.h"
#include "app/main_window.h"
#include "core/util/warning_flags.h"
#include "platform/dialogs.h"
#include "platform/process.h"

namespace {
// The browser's home page.
constexpr const char* kHomePage = "https://velmora.invalid";
}  // namespace

void TfrmMain::BindMoreToolCommands() {
  Bind("InternetBrowser1", &TfrmMain::InternetBrowser1Click);
  Bind("ResetIgnorePileUpWarningsflags1", &TfrmMain::ResetIgnoreOverrunWarningsFlags1Click);
}

void TfrmMain::InternetBrowser1Click() {
  const std::string& browser = Preferences.NetscapeLocation;
  if (browser.empty()) {
    // No browser named: the desktop's default one.
    if (!QDesktopServices::openUrl(QUrl(kHomePage)))
      ErrorBox((std::string("No web browser could be started for ") + kHomePage).c_str());
    return;
  }
  ProcessRequest request;
  request.program = browser;
  request.arguments = {kHomePage};
  std::string error;
  if (!StartProgramDetached(request, &error))
    ErrorBox(("The web browser " + browser + " could not be started: " + error).c_str());
}

void TfrmMain::ResetIgnoreOverrunWarningsFlags1Click() {
  IgnoreWarningFlags.IgnoreOverrunsAllModels = 0;
  ResetIgnoreWarningFlags(0);
}
