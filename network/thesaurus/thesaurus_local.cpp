/*
 * Answers thesaurus requests from the store loaded in memory rather than over a connection, and
 * shows the loader's messages in the session's window. A file-scope pair of pointers records which
 * session and view receive those messages. loadThesaurus sets the pair and turns the message-log
 * hook on; the destructor turns it off only when this session still holds it. Typed requests, the
 * compound lookup and the number listings all use MTIdOfName and MTNameOfId, and the batches run
 * under the loader's running flag, so STOP ends them between steps.
 */
#include "network/thesaurus/thesaurus_local.h"

#include <algorithm>
#include <cstring>

#include "core/store/model_store.h"
#include "core/util/conversion.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "engine/tasks/model_tasks.h"
#include "network/thesaurus/thesaurus_messages.h"
#include "platform/dialogs.h"

namespace {

// The session that last loaded; the destructor compares against it, so a session that never loaded
// leaves another session's routing alone.
LocalThesaurusSession* routedTo = nullptr;
LocalThesaurusView* routedView = nullptr;

// Installed as the thesaurusMessage hook; the text is dropped when no view is routed.
void showInWindow(const char* text) {
  if (routedView) routedView->addLogEntry(text);
}

// Starts from the current hooks and changes only thesaurusMessage, so the other hooks keep their
// values.
void setRouting(bool on) {
  MessageLogHooks hooks = CurrentMessageLogHooks();
  hooks.thesaurusMessage = on ? showInWindow : nullptr;
  SetMessageLogHooks(hooks);
}

// Numbers above the int range are answered "not found" without a lookup, because MTNameOfId takes
// an int; 3000000000 never reaches it.
std::string numberAnswer(long long number) {
  const char* name = number <= 0x7fffffff ? MTNameOfId(static_cast<int>(number)) : nullptr;
  return name ? FormatText("PLQM%lld :\n%s\n", number, name) : FormatText("PLQM%lld : not found\n", number);
}

}  // namespace

// Registered as the load observer so the loader's progress, running changes and event pumping
// reach this window.
LocalThesaurusSession::LocalThesaurusSession(LocalThesaurusView& view) : view_(view) {
  SetThesaurusLoadObserver(this);
}

LocalThesaurusSession::~LocalThesaurusSession() {
  SetThesaurusLoadObserver(nullptr);
  // Without the window the loader's messages go to the message log again.
  if (routedTo == this) {
    routedTo = nullptr;
    routedView = nullptr;
    setRouting(false);
  }
}

void LocalThesaurusSession::updateButtons() {
  if (MTLoaded) {
    // The compound lookup needs an open model with an allocated store as well as a loaded
    // thesaurus; the number listings need only the thesaurus.
    view_.setLookupButtons(ModelOpen && Store().allocated(), true);
    view_.setCounterCaption("PLQM" + std::to_string(MTStore.MaxId));
  } else {
    view_.setLookupButtons(false, false);
    view_.setCounterCaption("");
  }
}

void LocalThesaurusSession::loadThesaurus() {
  view_.clearLog();
  updateButtons();
  // Routing is set before MTLoad so its messages already appear here, and the running flag is
  // raised around the load so STOP can end it; a failed load shows only as MTLoaded staying false.
  routedTo = this;
  routedView = &view_;
  setRouting(true);
  MTSetRunning(1);
  MTLoad();
  MTSetRunning(0);
  if (!MTLoaded) view_.addLogEntry("Postprocessing memory problem. Terminated.");
  updateButtons();
}

void LocalThesaurusSession::reload() {
  if (MTIsRunning()) return;
  MTResetStatus();
  loadThesaurus();
}

void LocalThesaurusSession::typedRequest(const std::string& lastLine) {
  // Cut to kThesaurusTypedLineMax, spaces collapsed and one leading "retrieve " or "report " (any
  // case) removed; a nonzero integer is then answered as a number and anything else as a name. The
  // empty request line is added before the blank check, so blank input still gets a fresh line.
  std::string text = lastLine.substr(0, std::min(lastLine.size(), kThesaurusTypedLineMax));
  view_.addRequestLine("");
  if (IsBlank(text.c_str())) return;
  CollapseSpaces(text.data());
  // CollapseSpaces shortens the C string in place, so the length is reset to where its terminator
  // now is.
  text.resize(std::strlen(text.c_str()));
  if (StartsWithNoCase(text.c_str(), "retrieve "))
    text.erase(0, std::strlen("retrieve "));
  else if (StartsWithNoCase(text.c_str(), "report "))
    text.erase(0, std::strlen("report "));

  const auto number = TryStrToInt(text);
  // Zero counts as no number: "0" is looked up as a name.
  if (number && *number != 0) {
    view_.addLogEntry(numberAnswer(*number));
    return;
  }
  const int id = MTIdOfName(text.c_str());
  if (id) {
    const char* name = MTNameOfId(id);
    view_.addLogEntry(FormatText("%s  : PLQM%d\n%s\n", text.c_str(), id, name ? name : ""));
  } else {
    view_.addLogEntry(FormatText("%s  : not found\n", text.c_str()));
  }
}

void LocalThesaurusSession::compounds() {
  if (!RequireOpenModelForThesaurus()) return;
  MTSetRunning(1);
  // The store is looked up at every step: events run between steps.
  for (int i = 1; MTIsRunning() && Store().PATH && i <= std::min(Store().PATH->N2, kMaxDimension); ++i) {
    // Cleared first, so a step that is stopped or finds nothing leaves 0 rather than an earlier
    // id.
    Store().PATH->EIndexMetabolic[i] = 0;
    const std::string query = CompoundQueryName(Store().PATH->CompoundNames[i]);
    view_.addLogEntry(FormatText("Velmora ID %d\n%s\n", i, query.c_str()));
    const int id = MTIdOfName(query.c_str());
    if (id) {
      const char* name = MTNameOfId(id);
      view_.addLogEntry(FormatText("PLQM%d\n%s\n", id, name ? name : ""));
    } else {
      view_.addLogEntry("Not found\n");
      view_.addRequestLine(FormatText("Not found: %s  (Velmora ID %d)", query.c_str(), i));
    }
    Store().PATH->EIndexMetabolic[i] = id;
    view_.processPendingMessages();
  }
  view_.addRequestLine("");
  MTSetRunning(0);
}

void LocalThesaurusSession::listNumbers(long long first, long long last) {
  MTSetRunning(1);
  long long listed = 0;
  for (long long n = first; n <= last && MTIsRunning(); ++n) {
    // Counted before logging: with reportAllLimit 3 and the range 1 to 10, numbers 1, 2 and 3 are
    // logged and the fourth step writes the stop note instead.
    if (++listed > reportAllLimit) {
      view_.addLogEntry(FormatText("report all stopped after %d numbers\n", reportAllLimit));
      break;
    }
    view_.addLogEntry(numberAnswer(n));
    view_.processPendingMessages();
  }
  MTSetRunning(0);
}

void LocalThesaurusSession::testRange(const std::string& firstText, const std::string& lastText) {
  // A non-number or a value of 0 or less in either field gives the error box; first greater than
  // last passes this check and lists nothing.
  const int first = TryStrToInt(firstText).value_or(0);
  const int last = TryStrToInt(lastText).value_or(0);
  if (first <= 0 || last <= 0) {
    ErrorBox(kNotValidIntegerText);
    return;
  }
  listNumbers(first, last);
}

void LocalThesaurusSession::reportAll() {
  listNumbers(1, MTStore.MaxId);
}
