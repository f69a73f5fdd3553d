#pragma once
// The reaction dialog ("Enzyme/Function"), the compound dialog ("Compound"), the compound exchange
// ("Change Compound") and the mechanism viewer. Each is a modeless window that frees itself when
// closed; the reaction and compound dialogs and the exchange close with the model they edit. The
// values and rules come from network/element_dialogs.h.

#include <QWidget>
#include <functional>

class QCheckBox;
class QKeyEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;

// What the dialogs call after OK changed the model (the main window's ModelToForm).
extern std::function<void()> NetworkDialogsModelToForm;

class TfrmEnzyme : public QWidget {
  Q_OBJECT

 public:
  // Shows reaction `reaction` (1-based).
  explicit TfrmEnzyme(int reaction, QWidget* parent = nullptr);
  int Reaction() const { return reaction_; }

  void OKClick();
  void MechanismClick();
  void Button1Click();  // "View original map"
  void BitBtn2Click();  // "EMP records"
  void BitBtn1Click();  // "Knockout", after a question
  void ApplyEnablingRules();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Reaction `deleted` of `countBefore` left the network: this dialog follows its reaction to its
  // new row, or writes nowhere when its reaction was the one deleted.
  void FollowDeletedReaction(int deleted, int countBefore, bool keptOrder);

  int reaction_;
  bool knockedOut_ = false;
  QLabel* PanelID105;
  QLineEdit *EditID1212, *EditID102, *EditID110, *Seq, *Ecoli, *EditID1213, *Edit3, *Edit8, *Edit11, *Edit10,
      *EditID109, *Edit1, *Edit2, *Edit6, *Edit7, *Edit9, *Edit12, *Edit13, *Edit14, *EditID101, *ComboBox5;
  QComboBox *ComboBox3, *ComboBox4, *ComboBox6, *ComboBox7, *ComboBox1;
  QCheckBox *Fastreaction, *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4, *CheckBox5;
  QPlainTextEdit* Memo1;
  QPushButton *OK, *Mechanism, *Button1, *BitBtn1, *BitBtn2;
};

class TfrmCompound : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmCompound(int compound, QWidget* parent = nullptr);
  int Compound() const { return compound_; }

  void OKClick();
  void ApplyEnablingRules();

 private:
  int DirectionItem() const;

  int compound_;
  QLabel *PanelID105, *Label15;
  QLineEdit *EditID1212, *Edit4, *Edit7, *Edit5, *Edit6, *EditID1213, *EditID101, *EditID102, *EditID119,
      *Edit1, *Edit2, *Edit3, *Edit9, *Edit13, *Edit12, *Edit11, *Edit8, *Edit10;
  QComboBox *ComboBox3, *ComboBox2;
  QPlainTextEdit *Memo1, *Memo2;
  QListWidget *ListBox1, *ListBox2;
  QCheckBox *CheckBox1, *CheckBox3, *CheckBox4, *CheckBox5;
  QRadioButton* RadioGroup1[3];
  QPushButton* OK;
};

class TfrmChangeComp : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmChangeComp(QWidget* parent = nullptr);
  void BitBtn1Click();

 private:
  QTextEdit *RichEdit1, *RichEdit2;
  QPushButton *BitBtn1, *BitBtn2;
};

class TfrmMechanism : public QWidget {
  Q_OBJECT

 public:
  // Shows catalogue entry CurrentMechanism.
  explicit TfrmMechanism(QWidget* parent = nullptr);
  void GraphClick();
};

// The main window's network grid: a new dialog for reaction or compound `index`, shown at once.
TfrmEnzyme* ShowReactionDialog(int reaction);
TfrmCompound* ShowCompoundDialog(int compound);
// "Change Metabolites Index" and "Cup": task code 501, a new exchange window.
TfrmChangeComp* ShowCompoundExchange();
