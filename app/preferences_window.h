#pragma once
// The "Preferences" dialog: shows the preference variables, stores them (reopening the open model
// when its memory settings change) and asks before closing with unsaved changes.

#include <QDialog>
#include <QHash>

#include <functional>
#include <string>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;

// What the dialog needs of the window that shows the open model, for a memory change that saves
// and reopens it. The main window sets them for its lifetime; without them the model is not saved.
struct PreferencesModelHooks {
  std::function<int()> formToModel;  // 0 when the controls were stored
  std::function<void()> modelToForm;
  std::function<void()> disableModelControls;
};
void SetPreferencesModelHooks(PreferencesModelHooks hooks);

class TfrmPreferences : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmPreferences(QWidget* parent = nullptr);

  void ShowPreferences();
  // Copies the controls into the preferences and writes them; false when the dialog must stay open
  // (a dimension that is not a number, or a failed reopen of the model).
  bool StorePreferences();
  bool AskForSave() const { return askForSave_; }

 protected:
  void done(int result) override;

 private:
  void SetAskForSave();
  void SaveClick();
  void CancelClick();
  void DefaultsClick();
  void ChangeFontClick(bool fixed);
  void UpdateThesaurusControls();

  QTabWidget* PC;
  QHash<QString, QLineEdit*> edits_;             // by value name
  QHash<QString, QCheckBox*> checks_;            // by value name
  QHash<QString, QList<QRadioButton*>> radios_;  // by value name, each button's number in its property
  QLabel* defaultFontLabel_;
  QLabel* fixedFontLabel_;
  std::string defaultFontName_, fixedFontName_;
  int defaultFontSize_ = 8, fixedFontSize_ = 10;
  bool askForSave_ = false;
  bool closing_ = false;
};
