#pragma once
// The comment and reference windows: small non-modal dialogs that edit the free texts "Comment"
// and "Reference" of the selected figure. OK stores the memo into the first selected figure (and
// the figures linked to it, as each window's rules say); the reference window also opens the
// selected figures' web addresses.

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;
class TfrmGLMain;

class TfrmGLComment : public QDialog {
 public:
  explicit TfrmGLComment(QWidget* owner);
  void OKBtnClick();
  void CancelBtnClick();

  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
};

class TfrmGLReference : public QDialog {
 public:
  explicit TfrmGLReference(TfrmGLMain& editor);
  void OKBtnClick();
  void CancelBtnClick();
  // "Open reference": OK, then the selected figures' references.
  void Button1Click();
  void OpenReferences();

  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* Button1 = nullptr;

 private:
  TfrmGLMain& editor_;
};

// A memo's whole text: each of its lines followed by a carriage return and a line feed; and a
// stored text put back as the memo's lines.
QString MemoText(const QPlainTextEdit& memo);
void SetMemoText(QPlainTextEdit& memo, const QString& text);
