#pragma once
// What a feature's commands need of the window around them: the controls by name, the run in
// progress, the model's elements and the window's model refresh. Controllers receive this instead
// of the main window, so no feature reaches into another or into the window's own code.

#include <functional>
#include <string>

struct AppWindows;
class DialogService;
class ElementsModelData;
class QWidget;
class QtFormView;
class RunSession;

struct FeatureContext {
  QWidget* window = nullptr;  // the parent of the windows and dialogs a command opens
  QtFormView* view = nullptr;
  RunSession* session = nullptr;
  ElementsModelData* elements = nullptr;
  const AppWindows* windows = nullptr;  // the windows the program made at start-up
  DialogService* dialogs = nullptr;
  // The window's copies between the model and the controls (FormToModel: 1 when a control could not
  // be converted, after its message).
  std::function<void()> modelToForm;
  std::function<int()> formToModel;
  std::function<void()> syncElementLists;
  std::function<void(const std::string&)> showStatus;
  // Opens the Messages window afresh with the current log: for a result or an error whose only
  // account is there.
  std::function<void()> showMessages;
  // Connects the window's menu item or button of that objectName to a command; an unknown name
  // throws std::logic_error.
  std::function<void(const char* name, std::function<void()> command)> bind;
};

// True when a model is open; otherwise shows text under "No Velmora file opened" and returns false.
// Every command that needs a model asks this first.
bool RequireOpenModel(const char* text);
