/*
 * Builds the three thesaurus windows over a shared base. The base supplies a button row, a request
 * box (Memo1), a read-only log (Memo2) and a status panel, and it implements the view calls that
 * each window's connector or session makes back into it. Key presses in the request box are caught
 * by an event filter, which hands each window's requestBoxKey two things: whether the key was
 * Return/Enter, and the text after the box's last newline. Buttons and menu items forward to the
 * window's connector or session. ThesaurusWindows owns the windows, and LaunchCompoundClient makes
 * them before showing one.
 */
#include "network/gui/thesaurus_windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "core/store/model_store.h"
#include "core/util/file_helpers.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/task_messages.h"
#include "network/thesaurus/thesaurus_messages.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text_encoding.h"

namespace {

// Every text the sessions hand to a control goes through DecodeText here before it is shown.
QString shown(const std::string& text) {
  return DecodeText(text);
}

// Copies the UTF-8 bytes using their byte count rather than stopping at a terminator, so embedded
// zero characters survive.
std::string typed(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Cancel gives nullopt, but OK on an empty field gives an empty string; both callers treat that
// empty string as no connection too.
std::optional<std::string> askHostWithInputBox(QWidget* parent, const std::string& defaultHost) {
  bool ok = false;
  const QString answer =
      QInputDialog::getText(parent, QStringLiteral("Computer to connect to"), QStringLiteral("Address Name:"),
                            QLineEdit::Normal, shown(defaultHost), &ok);
  if (!ok) return std::nullopt;
  return typed(answer);
}

}  // namespace

// ---- Shared controls ---------------------------------------------------------------------------

ThesaurusWindowBase::ThesaurusWindowBase(const char* caption, QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QString::fromUtf8(caption));
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  buttonRow = new QWidget(central);
  auto* row = new QHBoxLayout(buttonRow);
  row->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(buttonRow);
  Memo1 = new QPlainTextEdit(central);
  Memo1->setObjectName("Memo1");
  // The filter lets eventFilter see Memo1's key presses before the box inserts them, so the last
  // line read there does not yet contain the key just pressed.
  Memo1->installEventFilter(this);
  Memo2 = new QPlainTextEdit(central);
  Memo2->setObjectName("Memo2");
  Memo2->setReadOnly(true);
  // The stretch factors 1 and 3 give the request box a quarter of the spare height and the log
  // three quarters.
  layout->addWidget(Memo1, 1);
  layout->addWidget(Memo2, 3);
  setCentralWidget(central);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  statusPanel = new QLabel(StatusBar1);
  statusPanel->setObjectName("StatusPanel");
  StatusBar1->addWidget(statusPanel, 1);
  setStatusBar(StatusBar1);
  // The default question is parented to this window; replacing askHost swaps only the question,
  // not the connect steps around it.
  askHost = [this](const std::string& host) { return askHostWithInputBox(this, host); };
  resize(640, 480);
}

// Each button is appended to the horizontal row, so the order of these calls in a constructor is
// the left-to-right order on screen.
QPushButton* ThesaurusWindowBase::addButton(const char* name, const char* caption) {
  auto* button = new QPushButton(QString::fromUtf8(caption), buttonRow);
  button->setObjectName(name);
  buttonRow->layout()->addWidget(button);
  return button;
}

QLineEdit* ThesaurusWindowBase::addNumberEdit(const char* name) {
  auto* edit = new QLineEdit(buttonRow);
  edit->setObjectName(name);
  edit->setMaximumWidth(90);
  buttonRow->layout()->addWidget(edit);
  return edit;
}

QAction* ThesaurusWindowBase::addMenuItem(QMenu* menu, const char* name, const char* caption,
                                          std::function<void()> action) {
  QAction* item = menu->addAction(QString::fromUtf8(caption));
  item->setObjectName(name);
  // The action is moved into the lambda, and with this window as context the connection ends when
  // the window is deleted.
  QObject::connect(item, &QAction::triggered, this, [action = std::move(action)] { action(); });
  return item;
}

void ThesaurusWindowBase::addLogEntry(const std::string& text) {
  Memo2->appendPlainText(shown(text));
}
void ThesaurusWindowBase::clearLog() {
  Memo2->clear();
}
void ThesaurusWindowBase::addRequestLine(const std::string& text) {
  Memo1->appendPlainText(shown(text));
}
void ThesaurusWindowBase::setStatus(const std::string& text) {
  statusPanel->setText(shown(text));
}
// Runs pending events once, so repaints and a STOP click can get in during long session work.
void ThesaurusWindowBase::processPendingMessages() {
  QCoreApplication::processEvents();
}

void ThesaurusWindowBase::setStopEnabled(bool enabled) {
  // The button is found by its object name "BitBtn1"; the old connector window adds no such
  // button, so there the call does nothing.
  if (auto* stop = findChild<QPushButton*>("BitBtn1")) stop->setEnabled(enabled);
}

std::string ThesaurusWindowBase::lastRequestLine() const {
  const QString text = Memo1->toPlainText();
  // With no newline lastIndexOf gives -1, so +1 starts at 0 and the whole text is taken; for
  // "abc\ndef" the index is 3 and mid(4) yields "def"; text ending in a newline yields an empty
  // line.
  return typed(text.mid(text.lastIndexOf(QLatin1Char('\n')) + 1));
}

void ThesaurusWindowBase::clearBoxes() {
  Memo1->clear();
  Memo2->clear();
}

bool ThesaurusWindowBase::eventFilter(QObject* watched, QEvent* event) {
  // Every key press reaches requestBoxKey, not only Enter; its result decides whether the box
  // still sees the key (false) or it is swallowed (true).
  if (watched == Memo1 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    return requestBoxKey(key == Qt::Key_Return || key == Qt::Key_Enter, lastRequestLine());
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---- Connector -----------------------------------------------------------------------------------

TfrmChatForm::TfrmChatForm(QWidget* parent) : ThesaurusWindowBase("Velmora 6 thesaurus connector", parent) {
  setObjectName("frmChatForm");
  SpeedButton1 = addButton("SpeedButton1", "Connect");
  SpeedButton2 = addButton("SpeedButton2", "Compounds");
  SpeedButton3 = addButton("SpeedButton3", "test");
  Edit1 = addNumberEdit("Edit1");
  Edit2 = addNumberEdit("Edit2");
  SpeedButton4 = addButton("SpeedButton4", "Genes");
  SpeedButton5 = addButton("SpeedButton5", "Proteins");
  SpeedButton6 = addButton("SpeedButton6", "All");
  SpeedButton7 = addButton("SpeedButton7", "report all");
  BitBtn1 = addButton("BitBtn1", "STOP");
  // These three buttons are disabled here and no handler is ever connected to them in this window.
  for (QPushButton* never : {SpeedButton4, SpeedButton5, SpeedButton6}) never->setEnabled(false);
  BitBtn1->setEnabled(false);

  QMenu* file = menuBar()->addMenu("&File");
  file->setObjectName("File1");
  addMenuItem(file, "Clear1", "Clear", [this] { clearBoxes(); });
  addMenuItem(file, "Exit1", "E&xit", [this] {
    connector_.closeSocket();
    close();
  });
  QMenu* client = menuBar()->addMenu("&Client");
  client->setObjectName("Client1");
  FileListenItem = addMenuItem(client, "FileListenItem", "&Listen", [this] { connector_.toggleListen(); });
  FileListenItem->setCheckable(true);
  FileListenItem->setVisible(false);
  FileConnectItem = addMenuItem(client, "FileConnectItem", "&Connect...", [this] { FileConnectItemClick(); });
  Disconnect1 =
      addMenuItem(client, "Disconnect1", "&Disconnect", [this] { connector_.disconnectFromServer(); });

  connect(SpeedButton1, &QPushButton::clicked, this, [this] { FileConnectItemClick(); });
  connect(SpeedButton2, &QPushButton::clicked, this, [this] { connector_.compounds(); });
  connect(SpeedButton3, &QPushButton::clicked, this,
          [this] { connector_.testRange(typed(Edit1->text()), typed(Edit2->text())); });
  connect(SpeedButton7, &QPushButton::clicked, this, [this] { connector_.reportAll(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { connector_.stop(); });
  // Each change to the start number is copied into the end number, so a one-number test needs only
  // Edit1; Edit2 must be edited afterwards for a wider range.
  connect(Edit1, &QLineEdit::textChanged, Edit2, &QLineEdit::setText);
  // The session ran the "&Listen" toggle while it was made; the hidden item shows its tick.
  FileListenItem->setChecked(connector_.listenTicked);
}

// prepareConnect runs before the question so its host text becomes the default answer; only a
// non-empty answer connects, and the Listen tick is re-read whatever happened.
void TfrmChatForm::FileConnectItemClick() {
  connector_.prepareConnect();
  const std::optional<std::string> host = askHost(connector_.hostText);
  if (host && !host->empty()) connector_.connectTo(*host);
  FileListenItem->setChecked(connector_.listenTicked);
}

bool TfrmChatForm::requestBoxKey(bool enter, const std::string& lastLine) {
  try {
    // Every key is forwarded with its Enter flag; a ThesaurusStreamError becomes an error box
    // instead of escaping into Qt's event handling, and the key always reaches the box.
    connector_.keyInRequestBox(enter, lastLine);
  } catch (const ThesaurusStreamError& failure) {
    ErrorBox(failure.what());
  }
  return false;
}

void TfrmChatForm::closeEvent(QCloseEvent* event) {
  // While a run is active the user must agree to interrupt it; refusing leaves the window open and
  // the run untouched, while agreeing clears the running flag before the socket is closed.
  if (connector_.running) {
    if (!AskInterruptProcessing()) {
      event->ignore();
      return;
    }
    connector_.running = 0;
  }
  connector_.closeSocket();
  event->accept();
}

// ---- Old connector -------------------------------------------------------------------------------

TfrmChatOldForm::TfrmChatOldForm(quint16 listenPort, QWidget* parent)
    : ThesaurusWindowBase("Velmora 6 thesaurus connector (old)", parent) {
  setObjectName("frmChatOldForm");
  SpeedButton1 = addButton("SpeedButton1", "Connect");
  SpeedButton2 = addButton("SpeedButton2", "Compounds");
  SpeedButton3 = addButton("SpeedButton3", "test");
  SpeedButton4 = addButton("SpeedButton4", "Genes");
  SpeedButton5 = addButton("SpeedButton5", "Proteins");
  SpeedButton6 = addButton("SpeedButton6", "All");
  SpeedButton7 = addButton("SpeedButton7", "report all");

  QMenu* file = menuBar()->addMenu("&File");
  file->setObjectName("File1");
  FileListenItem = addMenuItem(file, "FileListenItem", "&Listen", [this] {
    connector_->toggleListen();
    // The tick is refreshed right after toggling, because the connector decides whether listening
    // actually changed.
    FileListenItem->setChecked(connector_->listenTicked);
  });
  FileListenItem->setCheckable(true);
  FileConnectItem = addMenuItem(file, "FileConnectItem", "&Connect...", [this] { FileConnectItemClick(); });
  Disconnect1 =
      addMenuItem(file, "Disconnect1", "&Disconnect", [this] { connector_->disconnectFromServer(); });
  file->addSeparator();
  addMenuItem(file, "Exit1", "E&xit", [this] {
    connector_->exitWindow();
    close();
  });

  // Made after the controls: its creation runs the "&Listen" toggle, which shows a status.
  connector_ = std::make_unique<OldThesaurusConnector>(*this, listenPort);
  FileListenItem->setChecked(connector_->listenTicked);

  connect(SpeedButton1, &QPushButton::clicked, this, [this] { FileConnectItemClick(); });
  connect(SpeedButton2, &QPushButton::clicked, this, [this] { connector_->compounds(); });
  connect(SpeedButton3, &QPushButton::clicked, this, [this] { connector_->test(); });
  connect(SpeedButton6, &QPushButton::clicked, this, [this] { connector_->all(); });
  connect(SpeedButton7, &QPushButton::clicked, this, [this] { connector_->reportAll(); });
}

void TfrmChatOldForm::FileConnectItemClick() {
  connector_->prepareConnect();
  const std::optional<std::string> host = askHost(connector_->hostText);
  if (host && !host->empty()) connector_->connectTo(*host);
  FileListenItem->setChecked(connector_->listenTicked);
}

bool TfrmChatOldForm::requestBoxKey(bool enter, const std::string& lastLine) {
  // Only Enter is forwarded, with the line typed so far; no key is ever swallowed here.
  if (enter) connector_->enterInRequestBox(lastLine);
  return false;
}

// ---- Local thesaurus -------------------------------------------------------------------------------

TfrmChatFormXML::TfrmChatFormXML(QWidget* parent) : ThesaurusWindowBase("Velmora 6  thesaurus", parent) {
  setObjectName("frmChatFormXML");
  SpeedButton1 = addButton("SpeedButton1", "Reload");
  SpeedButton2 = addButton("SpeedButton2", "Compounds");
  SpeedButton3 = addButton("SpeedButton3", "test");
  Edit1 = addNumberEdit("Edit1");
  Edit2 = addNumberEdit("Edit2");
  SpeedButton4 = addButton("SpeedButton4", "Genes");
  SpeedButton5 = addButton("SpeedButton5", "Proteins");
  SpeedButton6 = addButton("SpeedButton6", "All");
  SpeedButton7 = addButton("SpeedButton7", "report all");
  BitBtn1 = addButton("BitBtn1", "STOP");
  // The caption starts empty; setCounterCaption later fills it.
  BitBtn2 = addButton("BitBtn2", "");
  for (QPushButton* never : {SpeedButton4, SpeedButton5, SpeedButton6}) never->setEnabled(false);
  BitBtn1->setEnabled(false);
  // The status bar is hidden, and this window's setStatus does nothing, so status texts from the
  // session are dropped.
  statusBar()->hide();

  QMenu* file = menuBar()->addMenu("&File");
  file->setObjectName("File1");
  addMenuItem(file, "Clear1", "Clear", [this] { clearBoxes(); });
  addMenuItem(file, "Exit1", "E&xit", [this] { close(); });

  connect(SpeedButton1, &QPushButton::clicked, this, [this] { session_.reload(); });
  connect(SpeedButton2, &QPushButton::clicked, this, [this] { session_.compounds(); });
  connect(SpeedButton3, &QPushButton::clicked, this,
          [this] { session_.testRange(typed(Edit1->text()), typed(Edit2->text())); });
  connect(SpeedButton7, &QPushButton::clicked, this, [this] { session_.reportAll(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { session_.stop(); });
  connect(Edit1, &QLineEdit::textChanged, Edit2, &QLineEdit::setText);
  // Called after the connections so the session's first setLookupButtons call sets the starting
  // enabled states.
  session_.updateButtons();
}

void TfrmChatFormXML::setCounterCaption(const std::string& text) {
  BitBtn2->setText(shown(text));
}

void TfrmChatFormXML::setLookupButtons(bool compounds, bool numbers) {
  SpeedButton2->setEnabled(compounds);
  // "test" and "report all" share the numbers flag, so they are always enabled or disabled
  // together.
  SpeedButton3->setEnabled(numbers);
  SpeedButton7->setEnabled(numbers);
}

bool TfrmChatFormXML::requestBoxKey(bool enter, const std::string& lastLine) {
  if (!enter) return false;
  // Enter is swallowed after the session handles the line, so the box does not add a second
  // newline; other keys pass through.
  session_.typedRequest(lastLine);
  // The session added the new (empty) line itself.
  return true;
}

bool TfrmChatFormXML::event(QEvent* event) {
  // Each time the window becomes active, the lookup buttons are brought up to date with the
  // session's state.
  if (event->type() == QEvent::WindowActivate) session_.updateButtons();
  return ThesaurusWindowBase::event(event);
}

void TfrmChatFormXML::closeEvent(QCloseEvent* event) {
  if (session_.running()) {
    if (!AskInterruptProcessing()) {
      event->ignore();
      return;
    }
    session_.stop();
  }
  event->accept();
}

// ---- Program-wide ------------------------------------------------------------------------------------

ThesaurusWindows::~ThesaurusWindows() {
  DeleteWindows();
}

void ThesaurusWindows::Create(quint16 oldListenPort) {
  // Each window is made only while its pointer is empty, so repeated calls keep existing windows
  // and the port matters only on the first making of the old connector.
  if (!chatOldForm_) chatOldForm_ = std::make_unique<TfrmChatOldForm>(oldListenPort);
  if (!chatForm_) chatForm_ = std::make_unique<TfrmChatForm>();
  if (!chatFormXML_) chatFormXML_ = std::make_unique<TfrmChatFormXML>();
}

void ThesaurusWindows::DeleteWindows() {
  // The local window goes first and the old connector last, the reverse of Create.
  chatFormXML_.reset();
  chatForm_.reset();
  chatOldForm_.reset();
}

void ThesaurusWindows::Destroy() {
  // The windows are gone before MTResetStatus runs, so no window of this set is left to act on the
  // freed thesaurus.
  DeleteWindows();
  MTResetStatus();
}

void LaunchCompoundClient(ThesaurusWindows& windows, const ThesaurusPreferences& preferences) {
  windows.Create();
  // The local path returns early: it skips the open-model question and the Java client, and it
  // loads the thesaurus only when MTLoaded is false.
  if (preferences.useLocalXmlParser) {
    TfrmChatFormXML* local = windows.ChatFormXML();
    local->show();
    local->raise();
    if (!MTLoaded) local->LoadThesaurus();
    return;
  }
  if (!ModelOpen) {
    // With no model open, only a Yes answer continues; any other answer leaves everything unshown.
    if (AskQuestion(kNoMessageWindowText, kNoMessageWindowCaption, MsgIcon::Warning) != MsgYes) return;
  }
  // Versions 3 and 4 pick their jar; any other value starts no client, but a connector window is
  // still shown below.
  const char* jar = preferences.mtVersion == 3   ? kCompoundClientJar3
                    : preferences.mtVersion == 4 ? kCompoundClientJar4
                                                 : nullptr;
  if (jar) {
    // The client runs in the program folder; our own current folder does not move for it.
    ProcessRequest request;
    request.program = "java";
    request.arguments = {"-jar", jar};
    request.workingFolder = ProgramFolder();
    std::string error;
    // The jar must exist in the program folder before a start is tried; either failure shows an
    // error box, and the connector window is still shown afterwards.
    if (!FileExists(PathJoin(ProgramFolder(), jar)))
      ErrorBox(
          (kCompoundClientTextStart + std::string(jar) + kCompoundClientNotInstalledText + ProgramFolder())
              .c_str());
    else if (!StartProgramDetached(request, &error))
      ErrorBox((kCompoundClientNotStartedText + std::string(jar) + kCompoundClientNotStartedTextEnd + error)
                   .c_str());
  }
  // useOldClient chooses between the two connectors; both pointers are set because Create ran at
  // the start.
  QMainWindow* window = preferences.useOldClient ? static_cast<QMainWindow*>(windows.ChatOldForm())
                                                 : static_cast<QMainWindow*>(windows.ChatForm());
  window->show();
  window->raise();
}
