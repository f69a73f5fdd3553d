#pragma once
// What the thesaurus windows show, as the headless sessions see it. The windows implement it over
// their controls; tests record it.

#include <string>

class ThesaurusView {
 public:
  virtual ~ThesaurusView() = default;
  // One entry of the reply log (Memo2); the text may hold line ends.
  virtual void addLogEntry(const std::string& text) = 0;
  // Empties the reply log.
  virtual void clearLog() = 0;
  // One line of the request box (Memo1).
  virtual void addRequestLine(const std::string& text) = 0;
  // The connection status panel.
  virtual void setStatus(const std::string& text) = 0;
  // The STOP button.
  virtual void setStopEnabled(bool enabled) = 0;
  // Lets the window's pending events run once (STOP, repaints, the close question).
  virtual void processPendingMessages() = 0;
  // Lets pending events run while a batch waits for a reply, so that STOP and the close question
  // get through a slow server; a view without a user does nothing here.
  virtual void processEventsWhileWaiting() {}
};
