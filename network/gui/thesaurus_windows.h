#pragma once
// The three thesaurus windows: the connector (TfrmChatForm), the old connector (TfrmChatOldForm)
// and the local thesaurus (TfrmChatFormXML). Each is thin over its headless session; the windows
// live from program start to its end (ThesaurusWindows), showing and closing only shows and hides
// them. LaunchCompoundClient is the main window's "Launch Compound Client".

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "network/thesaurus/thesaurus_local.h"
#include "network/thesaurus/thesaurus_old_connector.h"
#include "network/thesaurus/thesaurus_protocol.h"

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

// What the windows share: the request box, the log, the status panel and STOP.
class ThesaurusWindowBase : public QMainWindow, public ThesaurusView {
 public:
  explicit ThesaurusWindowBase(const char* caption, QWidget* parent = nullptr);

  void addLogEntry(const std::string& text) override;
  void clearLog() override;
  void addRequestLine(const std::string& text) override;
  void setStatus(const std::string& text) override;
  void setStopEnabled(bool enabled) override;
  void processPendingMessages() override;
  void processEventsWhileWaiting() override { processPendingMessages(); }

  // The question "Computer to connect to" / "Address Name:"; tests replace it.
  std::function<std::optional<std::string>(const std::string& defaultHost)> askHost;

  QPlainTextEdit* Memo1;
  QPlainTextEdit* Memo2;
  QStatusBar* StatusBar1;
  QLabel* statusPanel;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A key pressed in the request box, before the box acts on it; true swallows the key.
  virtual bool requestBoxKey(bool enter, const std::string& lastLine) = 0;
  QPushButton* addButton(const char* name, const char* caption);
  QLineEdit* addNumberEdit(const char* name);
  QAction* addMenuItem(QMenu* menu, const char* name, const char* caption, std::function<void()> action);
  std::string lastRequestLine() const;
  void clearBoxes();

  QWidget* buttonRow;
};

class TfrmChatForm : public ThesaurusWindowBase {
 public:
  explicit TfrmChatForm(QWidget* parent = nullptr);
  ThesaurusConnector& connector() { return connector_; }

  void FileConnectItemClick();

  QPushButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton4, *SpeedButton5, *SpeedButton6,
      *SpeedButton7, *BitBtn1;
  QLineEdit *Edit1, *Edit2;
  QAction *FileListenItem, *FileConnectItem, *Disconnect1;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool requestBoxKey(bool enter, const std::string& lastLine) override;

 private:
  ThesaurusConnector connector_{*this};
};

class TfrmChatOldForm : public ThesaurusWindowBase {
 public:
  explicit TfrmChatOldForm(quint16 listenPort = kOldThesaurusListenPort, QWidget* parent = nullptr);
  OldThesaurusConnector& connector() { return *connector_; }

  void FileConnectItemClick();

  QPushButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton4, *SpeedButton5, *SpeedButton6,
      *SpeedButton7;
  QAction *FileListenItem, *FileConnectItem, *Disconnect1;

 protected:
  bool requestBoxKey(bool enter, const std::string& lastLine) override;

 private:
  std::unique_ptr<OldThesaurusConnector> connector_;
};

class TfrmChatFormXML : public ThesaurusWindowBase, public LocalThesaurusView {
 public:
  explicit TfrmChatFormXML(QWidget* parent = nullptr);
  LocalThesaurusSession& session() { return session_; }

  void LoadThesaurus() { session_.loadThesaurus(); }
  void UpdateButtons() { session_.updateButtons(); }

  // LocalThesaurusView, over the shared controls.
  void addLogEntry(const std::string& text) override { ThesaurusWindowBase::addLogEntry(text); }
  void clearLog() override { ThesaurusWindowBase::clearLog(); }
  void addRequestLine(const std::string& text) override { ThesaurusWindowBase::addRequestLine(text); }
  void setStatus(const std::string&) override {}
  void setStopEnabled(bool enabled) override { ThesaurusWindowBase::setStopEnabled(enabled); }
  void processPendingMessages() override { ThesaurusWindowBase::processPendingMessages(); }
  void setCounterCaption(const std::string& text) override;
  void setLookupButtons(bool compounds, bool numbers) override;

  QPushButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton4, *SpeedButton5, *SpeedButton6,
      *SpeedButton7, *BitBtn1, *BitBtn2;
  QLineEdit *Edit1, *Edit2;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool requestBoxKey(bool enter, const std::string& lastLine) override;

 private:
  LocalThesaurusSession session_{*this};
};

// The three windows of the program and their owner. They are top-level windows that closing only
// hides, so nothing but this object deletes them.
class ThesaurusWindows {
 public:
  ThesaurusWindows() = default;
  ~ThesaurusWindows();
  ThesaurusWindows(const ThesaurusWindows&) = delete;
  ThesaurusWindows& operator=(const ThesaurusWindows&) = delete;

  // Makes the windows not made yet, in this order (the old connector starts listening then).
  void Create(quint16 oldListenPort = kOldThesaurusListenPort);
  // At the end of the program: deletes the windows and frees the local thesaurus when it is loaded.
  void Destroy();

  // Each window, or nullptr before Create and after Destroy.
  TfrmChatOldForm* ChatOldForm() const { return chatOldForm_.get(); }
  TfrmChatForm* ChatForm() const { return chatForm_.get(); }
  TfrmChatFormXML* ChatFormXML() const { return chatFormXML_.get(); }

 private:
  // Deleted in the reverse order of their making.
  void DeleteWindows();

  std::unique_ptr<TfrmChatOldForm> chatOldForm_;
  std::unique_ptr<TfrmChatForm> chatForm_;
  std::unique_ptr<TfrmChatFormXML> chatFormXML_;
};

// The preferences "Launch Compound Client" reads.
struct ThesaurusPreferences {
  bool useLocalXmlParser = false;  // "Use local XML MT parser"
  bool useOldClient = false;       // "Use old client/server routines"
  int mtVersion = 4;               // "MT Version": 3 or 4 starts that compound client
};

// The compound client programs the "MT Version" chooses, in the program folder.
inline constexpr const char* kCompoundClientJar3 = "VelmoraMTClient3.jar";
inline constexpr const char* kCompoundClientJar4 = "VelmoraMTClient4.jar";

// "Launch Compound Client": the local thesaurus window (loading the store on first use), or the
// compound client started with "java -jar" from the program folder and one of the connectors. The
// windows are made first when they are not made yet.
void LaunchCompoundClient(ThesaurusWindows& windows, const ThesaurusPreferences& preferences);
