/*
 * Opens a web address through a replaced launcher, the desktop's default browser, or a named
 * program started detached with the address as its only argument. WebBrowserProgram is asked for
 * the program at each call, and OpenWebAddress turns a failure message into an error box.
 */
#include "network/gui/web_links.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/dialogs.h"
#include "platform/process.h"

std::function<std::string()> WebBrowserProgram;

namespace {

WebLinkLauncher launcher;

bool Launch(const std::string& program, const std::string& address, std::string* error) {
  // A replaced launcher never sets the error, so its failure shows no box.
  if (launcher) return launcher(program, address);
  if (program.empty()) {
    const QUrl url = QUrl::fromUserInput(QString::fromStdString(address));
    if (!url.isValid() || !QDesktopServices::openUrl(url)) {
      *error = "The desktop's web browser could not open " + address;
      return false;
    }
    return true;
  }
  ProcessRequest request;
  request.program = program;
  request.arguments = {address};
  std::string why;
  if (!StartProgramDetached(request, &why)) {
    *error = "The web browser " + program + " could not be started: " + why;
    return false;
  }
  return true;
}

}  // namespace

bool OpenWebAddress(const std::string& address) {
  std::string error;
  if (Launch(WebBrowserProgram ? WebBrowserProgram() : std::string(), address, &error)) return true;
  if (!error.empty()) ErrorBox(error.c_str());
  return false;
}

void SetWebLinkLauncher(WebLinkLauncher replacement) {
  launcher = std::move(replacement);
}
