#pragma once
// "Find Variable" and "Find in Network": each opens its find dialog (modeless) and steps through
// the hits in the variables table or the network grid of "Edit and View"; after the last hit the
// box "End of document reached." and the next search starts from the top. "Show variables" fills
// the variables table.

#include <QObject>

#include "app/feature_context.h"

class FindDialog;

class FindController : public QObject {
  Q_OBJECT

 public:
  explicit FindController(FeatureContext context, QObject* parent = nullptr);

  void ShowFindVariable();  // BitBtn33
  void FindNextVariable();
  void ShowFindInNetwork();  // BitBtn5
  void FindNextInNetwork();
  // The tool bar's "Find" (SpeedButton8): Find in Network once a model is open.
  void FindInNetworkFromToolBar();
  // "Show variables" (BitBtn51): the model's texts compiled, then their symbols listed.
  void ShowVariables();
  void FillVariablesTable();
  // 1: Find in Network, 2: Find Variable.
  FindDialog* FindDialogFor(int number) const { return number == 1 ? findInNetwork_ : findVariable_; }

 private:
  FeatureContext context_;
  FindDialog* findInNetwork_ = nullptr;  // FindDialog1
  FindDialog* findVariable_ = nullptr;   // FindDialog2
};
