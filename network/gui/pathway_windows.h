#pragma once
// The "Find Pathway" window (the search reports to the message log) and the "Create model
// options" window with its four "Use predefined pools" switches. Both are thin over
// network/pathway_tools.h.

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TfrmFPathW : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmFPathW(QWidget* parent = nullptr);
  // FIND: converts both fields, checks them against the network and runs the search.
  void FINDClick();

 private:
  QLineEdit *Edit1, *Edit2;
  QPushButton* FIND;
};

class TfrmMOptions : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmMOptions(QWidget* parent = nullptr);
  // Ticks the boxes from the open model's switches (done when the window is made).
  void LoadFromModel();
  void OKClick();

 private:
  QCheckBox* CheckBox[4];
  QPushButton* OK;
};

// The main window's "Find Pathway": task code 512, a new window each time, shown without waiting.
TfrmFPathW* ShowFindPathwayWindow();
// "Create Models Options": the caller's one window (made into the handle on first use), shown
// without waiting.
TfrmMOptions* ShowModelOptionsWindow(QPointer<TfrmMOptions>& modelOptions);
// Deletes the window in the handle.
void CloseModelOptionsWindow(QPointer<TfrmMOptions>& modelOptions);
