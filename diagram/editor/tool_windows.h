#pragma once
// The editor's tool windows: the options window, the navigation window, the tool bar, and the pen
// and brush editors. Each works on the open document and the editor window it is made for.

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QToolButton;
class QActionGroup;
class QBoxLayout;
class QAction;
class TOpenGLPanel;
class TfrmGLMain;

// An up-down control: a position between Min and Max, moved by Increment with its two buttons,
// written into its associate edit as plain digits.
class TUpDown : public QWidget {
 public:
  TUpDown(const QString& name, QLineEdit* associate, int min, int max, int increment, int position,
          QWidget* parent);
  int Position() const { return position_; }
  void SetPosition(int position);
  void StepUp() { SetPosition(position_ + increment_); }
  void StepDown() { SetPosition(position_ - increment_); }

 private:
  QLineEdit* associate_;
  int min_, max_, increment_, position_;
};

class TfrmGLOptions : public QWidget {
 public:
  explicit TfrmGLOptions(TfrmGLMain& editor);

  void ShowOpenGLInfo();
  // dtext and darw, as the edits hold them.
  QString DText() const;
  QString DArw() const;

  QTabWidget* pcOpenGLInfo = nullptr;
  QPlainTextEdit* mGLInfo = nullptr;
  QLineEdit *edtWidth = nullptr, *edtHeight = nullptr, *edtGridLineEvery = nullptr, *edtSubdivision = nullptr;
  QLineEdit *edtH0 = nullptr, *edtR0 = nullptr, *edtH1 = nullptr, *edtR1 = nullptr, *edtAngle0 = nullptr,
            *edtAngle1 = nullptr, *Edit1 = nullptr, *Edit2 = nullptr;
  TUpDown *UDWidth = nullptr, *UpDown1 = nullptr, *UpDown2 = nullptr, *UpDown3 = nullptr;
  QCheckBox* cbGridVisible = nullptr;
  QCheckBox* cbFixToGrid = nullptr;
  QPushButton* btnUpdateHCA = nullptr;
  // "Update": every combine arrow takes darw as its thickness and is drawn anew.
  void btnUpdateHCAClick();

  // "Save Model": the diagram panel's image as BMP, the view as PDF, PS or EPS, each to a file
  // the user names.
  QPushButton *btnSaveBMP = nullptr, *btnSavePDF = nullptr, *btnSavePS = nullptr, *btnSaveEPS = nullptr;
  void btnSaveBMPClick();
  void btnSavePDFClick();
  void btnSavePSClick();
  void btnSaveEPSClick();
  // "Rotate Bmp": SpeedButton1 (up, orientation 1), SpeedButton4 (left, 2), SpeedButton3 (right, 3)
  // and SpeedButton2 (down, 4) give every selected bitmap figure that orientation.
  QToolButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton3 = nullptr,
              *SpeedButton4 = nullptr;
  void RotateSelectedBmps(int code);
  void SetBmpButtonsEnabled(bool enabled);

 private:
  void edtChange(QLineEdit* sender);
  void edtH0Change(QLineEdit* sender);
  void SaveVectorAs(const QString& word);
  void BuildRotateBmpGroup(QWidget* page, QBoxLayout* layout);
  TfrmGLMain& editor_;
};

class TfrmGLNav : public QWidget {
 public:
  explicit TfrmGLNav(TfrmGLMain& editor);
  int GetPanelWidth() const;
  int GetPanelHeight() const;
  TOpenGLPanel* glP = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void glPPaint();
  void glPMouseMove(bool leftDown, int X, int Y);
  TfrmGLMain& editor_;
};

class TfrmPenEditor;
class TfrmBrushEditor;

class TfrmGLUserToolBar : public QWidget {
 public:
  explicit TfrmGLUserToolBar(TfrmGLMain& editor);

  void aDrawPointExecute(int tag);
  void aNewExecute();
  void aOpenExecute();
  void aSaveExecute();
  // The save: the file the user names gets the diagram, and the pictures of its bitmap figures
  // are kept beside it. False when the user cancelled or the save failed (the error was shown).
  bool SaveShema();
  void aZoomExecute(int tag);
  void aMoveExecute(int tag);
  void aSelectPenExecute();
  void aSelectBrushExecute();
  void aSelectFontExecute();
  // The comment and reference windows with the selected figure's text.
  void aAddCommentExecute();
  void aAddReferenceExecute();
  void SpeedButton29Click();
  // The pen and brush editors while they are open; each deletes itself when closed.
  TfrmPenEditor* PenEditor() const;
  TfrmBrushEditor* BrushEditor() const;

  QLineEdit* Edit1 = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Runs a document replacement with the timer stopped and input off, restoring both after.
  void replaceDocument(const std::function<void()>& operation);
  QAction* addAction(const char* name, const QString& hint, std::function<void()> handler);
  TfrmGLMain& editor_;
  QPointer<TfrmPenEditor> penEditor_;
  QPointer<TfrmBrushEditor> brushEditor_;
};

class TfrmPenEditor : public QDialog {
 public:
  TfrmPenEditor(TfrmGLMain& editor, QWidget* owner);
  void BOkClick();

  QCheckBox* CBVisible = nullptr;
  QComboBox* CBStyle = nullptr;
  QLineEdit* SEWidth = nullptr;
  TUpDown* UDWidth = nullptr;
  uint32_t WorkColor = 0;  // TColor

 private:
  TfrmGLMain& editor_;
};

class TfrmBrushEditor : public QDialog {
 public:
  TfrmBrushEditor(TfrmGLMain& editor, QWidget* owner);
  void BOkClick();

  QSlider* tbKTransparent = nullptr;
  QLabel* lKTransparent = nullptr;
  uint32_t WorkColor = 0;  // TColor

 private:
  TfrmGLMain& editor_;
};

// Stipple pattern of a pen style index (0 solid, 1 dash, 2 dot, 3 dash-dot), and back (-1: none).
uint16_t PenStylePattern(int style);
int PenPatternStyle(uint16_t pattern);

// The colour dialog over a figure colour (0x00BBGGRR): the colour chosen, or nothing when cancelled.
std::optional<uint32_t> ChooseTColor(uint32_t initial);
