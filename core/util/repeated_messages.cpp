#include "core/util/repeated_messages.h"

#include <string>
#include <vector>

#include "core/util/messages.h"
#include "platform/dialogs.h"

namespace {

struct Shown {
  std::string caption;
  std::string text;
  long repeats = 0;
};

int openRuns = 0;
// In the order first shown, so the count lines follow the boxes' order.
std::vector<Shown> shownInRun;

}  // namespace

RepeatedMessageRun::RepeatedMessageRun() {
  if (openRuns++ == 0) shownInRun.clear();
}

RepeatedMessageRun::~RepeatedMessageRun() {
  if (--openRuns > 0) return;
  // Written whether or not Logging is on: the count stands for boxes the user did not see.
  for (const Shown& shown : shownInRun) {
    if (shown.repeats == 0) continue;
    const std::string label = shown.caption.empty() ? shown.text : shown.caption + ": " + shown.text;
    AppendToMessageLog(FormatText("%s (repeated %ld more time%s)\n", label.c_str(), shown.repeats,
                                  shown.repeats == 1 ? "" : "s")
                           .c_str());
  }
  shownInRun.clear();
}

bool RepeatedInRun(const char* caption, const char* text) {
  if (openRuns == 0 || !text) return false;
  const std::string key = caption ? caption : "";
  for (Shown& shown : shownInRun)
    if (shown.caption == key && shown.text == text) {
      ++shown.repeats;
      return true;
    }
  shownInRun.push_back({key, text, 0});
  return false;
}

void NumericalProblemBox(const char* caption, int code, int show) {
  if (!show) return;
  const std::string text = FormatNameNumber("Return code:", code);
  if (!RepeatedInRun(caption, text.c_str())) InfoBox(text.c_str(), caption);
}
