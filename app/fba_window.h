#pragma once
// "Linear optimization for FBA": edits the biomass and maintenance settings and the direction of
// the open model's flux-balance data, writes the linear program into its memo, and runs the LP
// solver on the memo's text with the solver's report appended below it. One instance is made at
// start-up; the main window shows it modeless.

#include <QWidget>

#include <string>
#include <vector>

#include "platform/text_encoding.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QGroupBox;
class RunSession;

class TfrmFBAForm : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmFBAForm(QWidget* parent = nullptr);
  // The main window's runs: while the solver runs, Stop there ends it.
  void FollowRuns(RunSession& session) { session_ = &session; }

  void FormActivate();
  void OKClick();
  void GenerateEquationsClick();
  void LPSolveClick();
  void Button1Click();
  void SaveClick();
  void SaveAsClick();
  void LoadClick();
  // Enables each control from the boxes it depends on.
  void UpdateEnabledStates();

  std::vector<std::string> MemoLines() const;
  void SetMemoLines(const std::vector<std::string>& lines);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Stores the controls into the flux-balance data; false after a conversion error's message.
  bool StoreControls();
  bool SaveMemo(const std::string& path);

  // Biomass: use, equals, low bound, upper bound; maintenance likewise.
  QCheckBox* CheckBox1;
  QCheckBox* CheckBox2;
  QCheckBox* CheckBox3;
  QCheckBox* CheckBox4;
  QCheckBox* CheckBox5;
  QCheckBox* CheckBox6;
  QCheckBox* CheckBox7;
  QCheckBox* CheckBox8;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QLineEdit* Edit3;
  QLineEdit* Edit4;
  QLineEdit* Edit9;
  QLineEdit* Edit11;
  QLineEdit* Edit12;
  QLineEdit* Edit13;
  QGroupBox* RadioGroup1;
  QRadioButton* maximize_;
  QRadioButton* minimize_;
  QPlainTextEdit* Memo1;
  TextEncoding memoEncoding_ = TextEncoding::Utf8;
  RunSession* session_ = nullptr;
};
