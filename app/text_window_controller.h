#pragma once
// The commands that open the model text windows (right-hand sides, initial values, conservation
// equations, comments, fit conditions) and the message window, the experimental data writer the
// fit conditions and the experimental data page share, and the closing of all those windows when
// the model is replaced or the program ends.

#include <QObject>
#include <QPointer>

#include <functional>

#include "app/feature_context.h"
#include "app/text_windows.h"

// What the text-window commands need of other features.
struct TextWindowHooks {
  // The run's event pass, so a window closed by a command is gone before its successor opens.
  std::function<void()> processPendingMessages;
};

class TextWindowController : public QObject {
  Q_OBJECT

 public:
  TextWindowController(FeatureContext context, TextWindowHooks hooks, QObject* parent = nullptr);

  // Each opens its window afresh from the text stored in the model.
  void OpenRightHandSide();          // RightHandSide1, BitBtn10
  void OpenInitialValues();          // InitialValues1, BitBtn11
  void OpenConservationEquations();  // ConservationEquations1, BitBtn14
  void OpenComments();               // Comments1, BitBtn27
  void OpenMessages();               // BitBtn129
  // An open Messages window shows the current log; a closed one stays closed.
  void RefreshMessages();
  void OpenFitConditions();          // Button14
  // Writes the experimental data file; false after the message when it cannot be written.
  bool WriteExperimentalData();
  // Closes the text windows of the open model before another replaces it, each asking to keep its
  // changes; false when the user cancelled one.
  bool CloseModelTextWindows();
  // Closes every text window without storing anything (the program ends).
  void CloseTextWindows();

  // The open windows; null while closed.
  TfrmRHS* RightHandSideWindow() const { return rightHandSide_; }
  TfrmIV* InitialValuesWindow() const { return initialValues_; }
  TfrmPoolsCC* ConservationEquationsWindow() const { return conservationEquations_; }
  TfrmComments* CommentsWindow() const { return comments_; }
  TfrmFitcond* FitConditionsWindow() const { return fitConditions_; }
  TfrmMessages* MessagesWindow() const { return messages_; }
  // The original views; the initial values and the fit conditions share one.
  TfrmOriginalView* RightHandSideOriginalView() const { return rightHandSideOriginal_; }
  TfrmOriginalView* InitialValuesOriginalView() const { return initialValuesOriginal_; }
  TfrmOriginalView* ConservationEquationsOriginalView() const { return conservationEquationsOriginal_; }
  TfrmOriginalView* CommentsOriginalView() const { return commentsOriginal_; }

 private:
  // What the windows opened here reach of the main window, and only while this controller lives.
  TextWindowHost WindowHost();
  // Clears the handle of a text window that is being destroyed.
  void ForgetWindow(QWidget* window);

  FeatureContext context_;
  TextWindowHooks hooks_;
  // The windows delete themselves when closed; the handles then read null.
  QPointer<TfrmRHS> rightHandSide_;
  QPointer<TfrmIV> initialValues_;
  QPointer<TfrmPoolsCC> conservationEquations_;
  QPointer<TfrmComments> comments_;
  QPointer<TfrmFitcond> fitConditions_;
  QPointer<TfrmMessages> messages_;
  OriginalViewHandle rightHandSideOriginal_;
  OriginalViewHandle initialValuesOriginal_;
  OriginalViewHandle conservationEquationsOriginal_;
  OriginalViewHandle commentsOriginal_;
};
