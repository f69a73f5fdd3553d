/*
 * Records each address handed to the desktop as a "url" request instead of opening it.
 */
#include "gui_monkey.h"

namespace monkey {

void OutsideRecorder::openUrl(const QUrl& url) {
  requests.push_back("url " + url.toString().toStdString());
}

}  // namespace monkey
