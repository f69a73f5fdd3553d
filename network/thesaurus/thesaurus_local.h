#pragma once
// The logic of the local thesaurus window: loading the store with the loader's messages shown in the
// window, typed requests, the lookup of every compound of the open model and the number listings,
// all answered from the store in memory. The running flag is the loader's (MTSetRunning), so STOP
// ends a load and a batch alike.

#include <string>

#include "network/thesaurus/thesaurus_protocol.h"
#include "network/thesaurus/thesaurus_store.h"
#include "network/thesaurus/thesaurus_view.h"

class LocalThesaurusView : public ThesaurusView {
 public:
  // BitBtn2: the id being loaded, then "PLQM" and the largest number.
  virtual void setCounterCaption(const std::string& text) = 0;
  // "Compounds", and "test" with "report all".
  virtual void setLookupButtons(bool compounds, bool numbers) = 0;
};

class LocalThesaurusSession : public ThesaurusLoadObserver {
 public:
  explicit LocalThesaurusSession(LocalThesaurusView& view);
  ~LocalThesaurusSession() override;
  LocalThesaurusSession(const LocalThesaurusSession&) = delete;
  LocalThesaurusSession& operator=(const LocalThesaurusSession&) = delete;

  int reportAllLimit = kThesaurusReportAllLimit;

  // From the first load on, the loader's messages (MTMessage) go to this window's log.
  void loadThesaurus();
  void updateButtons();
  // Ignored while the running flag is set.
  void reload();
  // Enter in the request box with its last line.
  void typedRequest(const std::string& lastLine);
  void compounds();
  void testRange(const std::string& firstText, const std::string& lastText);
  void reportAll();
  void stop() { MTSetRunning(0); }
  bool running() const { return MTIsRunning() != 0; }

  void showProgress(const std::string& text) override { view_.setCounterCaption(text); }
  void runningChanged(bool on) override { view_.setStopEnabled(on); }
  void processPendingMessages() override { view_.processPendingMessages(); }

 private:
  void listNumbers(long long first, long long last);
  LocalThesaurusView& view_;
};
