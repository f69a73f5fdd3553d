#pragma once
// A GUI monkey: random clicks and keys from a fixed seed, sent through the window system to the
// program's real windows, its menus and the dialogs they open. Each step schedules the next before
// it acts, so the monkey goes on inside a modal dialog's own event loop (and leaves it with Escape
// now and then). A watchdog thread aborts the process with the last steps when no event has been
// handled for the hang limit; a crash or an abort fails the test by itself.

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialogs.h"
#include "platform/process.h"

namespace monkey {

inline long long nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The run's size: VELMORA_MONKEY_STEPS (default given by the test) and VELMORA_MONKEY_SEED.
inline long envNumber(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end && *end == '\0' ? value : fallback;
}

// Records what would have left the process: addresses for the browser, programs to start.
struct OutsideRecorder : QObject {
  Q_OBJECT
 public:
  std::vector<std::string> requests;
 public slots:
  void openUrl(const QUrl& url);
};

// Installs the recorder for the address schemes a program can hand the desktop and for programs.
class ScopedOutsideStubs {
 public:
  ScopedOutsideStubs() {
    for (const char* scheme : kSchemes) QDesktopServices::setUrlHandler(scheme, &recorder, "openUrl");
    ProcessLauncher launcher;
    launcher.run = [this](const ProcessRequest& r) {
      recorder.requests.push_back("run " + r.program);
      ProcessResult result;
      result.error = "The program \"" + r.program + "\" was not found";
      return result;
    };
    launcher.startDetached = [this](const ProcessRequest& r, std::string* error) {
      recorder.requests.push_back("start " + r.program);
      if (error) *error = "The program \"" + r.program + "\" was not found";
      return false;
    };
    SetProcessLauncher(launcher);
  }
  ~ScopedOutsideStubs() {
    for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(scheme);
    SetProcessLauncher({});
  }
  OutsideRecorder recorder;

 private:
  static constexpr const char* kSchemes[] = {"http", "https", "file", "ftp", "mailto", "about", "data"};
};

// Answers the modal questions as a user picking at random would: any offered button; files from
// the run's folder (existing ones to open, new names there to save), or cancel.
class MonkeyDialogs : public DialogService {
 public:
  MonkeyDialogs(std::mt19937& random, std::string folder, std::vector<std::string> files)
      : random_(random), folder_(std::move(folder)), files_(std::move(files)) {}
  int showMessage(const MessageRequest& request) override {
    std::vector<int> offered;
    for (int b = MsgOk; b <= MsgIgnore; b <<= 1)
      if (request.buttons & b) offered.push_back(b);
    if (offered.empty()) return request.defaultButton;
    return offered[random_() % offered.size()];
  }
  std::optional<std::string> chooseFile(const FileDialogRequest& request) override {
    if (random_() % 3 == 0 || files_.empty()) return std::nullopt;
    if (request.save) return folder_ + "/saved" + std::to_string(++saves_) + suffixOf(request.fileName);
    // Mostly a file the dialog's filter offers, sometimes any.
    std::vector<std::string> offered;
    for (const std::string& f : files_) {
      const auto dot = f.find_last_of('.');
      if (dot != std::string::npos && request.filter.find("*" + f.substr(dot)) != std::string::npos)
        offered.push_back(f);
    }
    if (!offered.empty() && random_() % 4 != 0) return offered[random_() % offered.size()];
    return files_[random_() % files_.size()];
  }
  std::optional<uint32_t> chooseColour(uint32_t, const std::string&) override {
    if (random_() % 2) return std::nullopt;
    return random_() & 0xFFFFFF;
  }
  std::optional<FontChoice> chooseFont(const FontChoice& initial, const std::string&) override {
    if (random_() % 2) return std::nullopt;
    FontChoice f = initial;
    f.pointSize = 4 + static_cast<int>(random_() % 40);
    f.bold = random_() % 2;
    return f;
  }

 private:
  static std::string suffixOf(const std::string& name) {
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos || name.find('/', dot) != std::string::npos ? ".tmp" : name.substr(dot);
  }
  std::mt19937& random_;
  std::string folder_;
  std::vector<std::string> files_;
  int saves_ = 0;
};

// Aborts the process when the GUI thread handles no event for limitMs.
class Watchdog : public QObject {
 public:
  Watchdog(long long limitMs, std::function<std::string()> lastSteps)
      : limitMs_(limitMs), lastSteps_(std::move(lastSteps)) {
    beat_ = nowMs();
    qApp->installEventFilter(this);
    heartbeat_.setInterval(200);
    QObject::connect(&heartbeat_, &QTimer::timeout, this, [this] { beat_ = nowMs(); });
    heartbeat_.start();
    thread_ = std::thread([this] { watch(); });
  }
  ~Watchdog() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
    qApp->removeEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent*) override {
    beat_ = nowMs();
    return false;
  }

 private:
  void watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(500), [this] { return done_; })) {
      if (nowMs() - beat_ > limitMs_) {
        std::fprintf(stderr, "monkey: no event handled for %lld ms; the last steps:\n%s", limitMs_,
                     lastSteps_().c_str());
        std::fflush(stderr);
        std::abort();
      }
    }
  }
  long long limitMs_;
  std::function<std::string()> lastSteps_;
  std::atomic<long long> beat_{0};
  QTimer heartbeat_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

// The monkey itself. windows() gives the program's windows to fall back on when nothing is active;
// ended() tells when the user has closed the program.
class Monkey {
 public:
  Monkey(std::mt19937& random, std::function<std::vector<QWidget*>()> windows, std::function<bool()> ended)
      : random_(random), windows_(std::move(windows)), ended_(std::move(ended)) {}

  // Goes on until the step count reaches steps (one every intervalMs) or the program ended, then
  // closes what is still modal and returns.
  void run(long steps, int intervalMs) {
    Watchdog watchdog(kHangLimitMs, [this] { return lastSteps(); });
    QEventLoop loop;
    remaining_ = steps;
    interval_ = intervalMs;
    bool finished = false;
    finished_ = [&] {
      finished = true;
      loop.quit();
    };
    schedule();
    // A command may quit every event loop (the application's quit); the run goes on after it.
    while (!finished) loop.exec();
  }

  std::string lastSteps() const {
    std::lock_guard<std::mutex> lock(logMutex_);
    std::string text;
    for (const std::string& s : log_) text += "  " + s + "\n";
    return text;
  }
  long stepsDone() const { return done_; }

  static constexpr long long kHangLimitMs = 30000;

 private:
  void schedule() {
    QTimer::singleShot(interval_, qApp, [this] { step(); });
  }

  void note(std::string text) {
    std::lock_guard<std::mutex> lock(logMutex_);
    log_.push_back(std::to_string(done_) + ": " + std::move(text));
    if (log_.size() > 40) log_.pop_front();
  }

  static std::string nameOf(const QWidget* w) {
    return std::string(w->metaObject()->className()) + " '" + w->objectName().toStdString() + "'";
  }

  // The widget a user could act on now: an open menu, else the modal dialog, else the active
  // window, else one of the program's windows.
  QWidget* target() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    std::vector<QWidget*> visible;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !qobject_cast<QMenu*>(w)) visible.push_back(w);
    if (QWidget* active = QApplication::activeWindow(); active && random_() % 4 != 0) return active;
    if (visible.empty()) {
      for (QWidget* w : windows_())
        if (w) {
          w->show();
          visible.push_back(w);
        }
    }
    if (visible.empty()) return nullptr;
    return visible[random_() % visible.size()];
  }

  QWidget* descendant(QWidget* top) {
    std::vector<QWidget*> candidates{top};
    for (QWidget* w : top->findChildren<QWidget*>())
      if (w->isVisible() && w->isEnabled() && w->width() > 0 && w->height() > 0) candidates.push_back(w);
    return candidates[random_() % candidates.size()];
  }

  void step() {
    if (done_ >= remaining_ || ended_()) {
      // Leave the dialogs still open, so their loops end and the run returns.
      if (QWidget* modal = QApplication::activeModalWidget()) {
        note("close " + nameOf(modal));
        modal->close();
        QTimer::singleShot(interval_, qApp, [this] { step(); });
        return;
      }
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
      finished_();
      return;
    }
    ++done_;
    // The next step is due whatever this one opens.
    schedule();
    QWidget* top = target();
    if (!top) return;
    QPointer<QWidget> widget = descendant(top);
    const unsigned action = random_() % 100;
    const bool modal = QApplication::activeModalWidget() == top;
    if (modal && action < 6) {
      note("Escape on " + nameOf(top));
      QTest::keyClick(top, Qt::Key_Escape);
      return;
    }
    if (action < 60) {
      const QPoint at(static_cast<int>(random_() % std::max(1, widget->width())),
                      static_cast<int>(random_() % std::max(1, widget->height())));
      const unsigned kind = random_() % 10;
      const Qt::MouseButton button = kind < 7   ? Qt::LeftButton
                                     : kind < 9 ? Qt::RightButton
                                                : Qt::MiddleButton;
      note((kind == 6 ? "double-click " : "click ") + nameOf(widget) + " at " + std::to_string(at.x()) + "," +
           std::to_string(at.y()) + " button " + std::to_string(int(button)));
      if (kind == 6)
        QTest::mouseDClick(widget, button, Qt::NoModifier, at);
      else
        QTest::mouseClick(widget, button, Qt::NoModifier, at);
      return;
    }
    if (action < 70) {
      const QPoint from(static_cast<int>(random_() % std::max(1, widget->width())),
                        static_cast<int>(random_() % std::max(1, widget->height())));
      const QPoint to(static_cast<int>(random_() % std::max(1, widget->width())),
                      static_cast<int>(random_() % std::max(1, widget->height())));
      note("drag on " + nameOf(widget));
      QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
      if (widget) QTest::mouseMove(widget, to);
      if (widget) QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, to);
      return;
    }
    static const Qt::Key kKeys[] = {
        Qt::Key_Tab,    Qt::Key_Return, Qt::Key_Space,     Qt::Key_Up,   Qt::Key_Down, Qt::Key_Left,
        Qt::Key_Right,  Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Home, Qt::Key_End,  Qt::Key_PageDown,
        Qt::Key_Escape, Qt::Key_Minus,  Qt::Key_0,         Qt::Key_1,    Qt::Key_9,    Qt::Key_Period,
        Qt::Key_E,      Qt::Key_A,      Qt::Key_X,         Qt::Key_F1,   Qt::Key_F2};
    const Qt::Key key = kKeys[random_() % std::size(kKeys)];
    const unsigned m = random_() % 10;
    const Qt::KeyboardModifiers modifiers = m < 7   ? Qt::NoModifier
                                            : m < 9 ? Qt::ControlModifier
                                                    : Qt::AltModifier;
    QWidget* focus = QApplication::focusWidget();
    QWidget* receiver = focus && focus->window() == top->window() ? focus : widget.data();
    note("key " + std::to_string(int(key)) + " mod " + std::to_string(int(modifiers)) + " to " +
         nameOf(receiver));
    QTest::keyClick(receiver, key, modifiers);
  }

  std::mt19937& random_;
  std::function<std::vector<QWidget*>()> windows_;
  std::function<bool()> ended_;
  std::function<void()> finished_;
  long remaining_ = 0;
  long done_ = 0;
  int interval_ = 10;
  mutable std::mutex logMutex_;
  std::deque<std::string> log_;
};

}  // namespace monkey
