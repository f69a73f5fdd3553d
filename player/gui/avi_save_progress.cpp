#include "player/gui/avi_save_progress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QProgressBar>

#include "player/data/avi_maker.h"

TfrmAviSaveProgress::TfrmAviSaveProgress(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmAviSaveProgress"));
  setWindowTitle(QStringLiteral("Saving to file ..."));
  setGeometry(377, 270, 235, 58);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(40, 16, 161, 17);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
}

int TfrmAviSaveProgress::SaveProgress(int percent) {
  ProgressBar1->setValue(percent);
  QCoreApplication::processEvents();
  return 0;
}

void TfrmAviSaveProgress::closeEvent(QCloseEvent* event) {
  event->ignore();
}

void ConnectSaveProgress(TAviMaker& maker, TfrmAviSaveProgress& window) {
  // The writer may outlive the window (the player frees it last): a gone window is skipped.
  QPointer<TfrmAviSaveProgress> guarded(&window);
  maker.SaveProgress = [guarded](int percent) {
    if (guarded) guarded->SaveProgress(percent);
  };
  maker.ShowSaveProgress = [guarded](bool visible) {
    if (!guarded) return;
    guarded->setVisible(visible);
    if (visible) guarded->raise();
    QCoreApplication::processEvents();
  };
}
