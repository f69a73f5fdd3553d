#pragma once
// The progress window of an AVI save: a small always-on-top tool window with one progress bar that
// the writer's save moves from 0 to 100. It is shown only while the finished file is saved and the
// user cannot close it.

#include <QWidget>

class QProgressBar;
class TAviMaker;

class TfrmAviSaveProgress : public QWidget {
 public:
  explicit TfrmAviSaveProgress(QWidget* owner = nullptr);

  // The save's callback: the bar shows the percentage and pending events run so that the window
  // paints; 0 means go on.
  int SaveProgress(int percent);

  QProgressBar* ProgressBar1 = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
};

// Connects a writer's save to the window: shown while the save runs, hidden after it, also after a
// failed one.
void ConnectSaveProgress(TAviMaker& maker, TfrmAviSaveProgress& window);
