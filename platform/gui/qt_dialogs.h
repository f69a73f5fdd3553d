#pragma once
// The dialog service over Qt's message box and standard dialogs. Texts are bytes: each is shown
// decoded as UTF-8, or as Latin-1 where it is not valid UTF-8.

#include <QString>

#include <string>

#include "platform/dialogs.h"

// "Name|*.ext|Other|*.a;*.b" -> "Name (*.ext);;Other (*.a *.b)". A trailing name without a pattern
// gets "*"; "*.*" (every file) becomes "*", which here also matches names without a dot.
QString ConvertFileFilter(const std::string& filter);

class QtDialogService : public DialogService {
 public:
  // defaultCaption: the caption of a box asked for without one (the application's title).
  explicit QtDialogService(std::string defaultCaption);

  int showMessage(const MessageRequest& request) override;
  // After a file is chosen the current folder follows it.
  std::optional<std::string> chooseFile(const FileDialogRequest& request) override;
  std::optional<uint32_t> chooseColour(uint32_t initial, const std::string& caption) override;
  std::optional<FontChoice> chooseFont(const FontChoice& initial, const std::string& caption) override;

  // The desktop's own file dialog, when it has one (default on); tests use Qt's.
  void setUseNativeDialogs(bool use) { useNativeDialogs_ = use; }

 private:
  std::string defaultCaption_;
  bool useNativeDialogs_ = true;
};
