// The player window's AVI side: "Create AVI file" makes a new writer, connected to the save's
// progress window, and asks for the video's file; playing then records into it. A file that cannot
// be written is refused here, before a whole play is recorded for nothing.
#include <QFileInfo>

#include "platform/dialogs.h"
#include "player/gui/avi_save_progress.h"
#include "player/gui/player_messages.h"
#include "player/gui/player_window.h"

void TfrmGLPlayer::BitBtn3Click() {
  AviMaker = std::make_unique<TAviMaker>();
  ConnectSaveProgress(*AviMaker, aviSaveProgressWindow());
  FileDialogRequest request;
  request.filter = "AVI|*.avi";
  request.save = true;
  request.defaultExtension = "avi";
  const std::optional<std::string> chosen = Dialogs().chooseFile(request);
  if (!chosen) return;
  QString name = QString::fromStdString(*chosen);
  if (name.isEmpty()) name = QStringLiteral("test.avi");
  if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".avi");
  if (const std::string problem = TAviMaker::TargetProblem(name.toStdString()); !problem.empty()) {
    Recording = false;
    ErrorBox(QString::fromLatin1(kVideoTargetRefusedText)
                 .arg(name, QString::fromStdString(problem))
                 .toStdString()
                 .c_str());
    return;
  }
  AviMaker->FileName = name.toStdString();
  Recording = true;
}

TfrmAviSaveProgress& TfrmGLPlayer::aviSaveProgressWindow() {
  if (!aviSaveProgress_) aviSaveProgress_ = new TfrmAviSaveProgress(parentWidget());
  return *aviSaveProgress_;
}
