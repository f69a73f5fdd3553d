#pragma once
// Shared by the thesaurus tests: a thesaurus server on 127.0.0.1 in a thread of its own (the client
// blocks the test's thread while it waits), a view that records what a session shows, and a model
// store with named compounds.

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/store/model_store.h"
#include "core/util/text_helpers.h"
#include "engine/tasks/model_tasks.h"
#include "network/thesaurus/thesaurus_view.h"

namespace thesaurus_test {

struct ReplyPart {
  std::string bytes;
  int delayMs = 0;     // waited before the part is written
  bool close = false;  // the server closes the connection after this part
};
using Handler = std::function<std::vector<ReplyPart>(const std::string& requestLine)>;

// Text a server sends on its own while it waits for the next request line, given the last line
// it answered on this connection ("" before the first); empty text sends nothing.
using Unasked = std::function<std::string(const std::string& lastLine)>;

// Answers every request line with the parts the handler gives; with unasked, also sends its text
// every unaskedEveryMs while no request line is there (at most kUnaskedLimit times a connection,
// so the server stops by itself).
class FakeThesaurusServer {
 public:
  static constexpr int kUnaskedLimit = 3000;
  explicit FakeThesaurusServer(Handler handler, Unasked unasked = {}, int unaskedEveryMs = 10)
      : handler_(std::move(handler)), unasked_(std::move(unasked)), unaskedEveryMs_(unaskedEveryMs) {
    std::promise<quint16> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, &ready] { run(ready); });
    port_ = started.get();
  }
  ~FakeThesaurusServer() {
    stop_ = true;
    thread_.join();
  }
  quint16 port() const { return port_; }
  std::vector<std::string> requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  int connections() const { return connections_; }

 private:
  void run(std::promise<quint16>& ready) {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    ready.set_value(server.serverPort());
    while (!stop_) {
      if (!server.waitForNewConnection(20)) continue;
      QTcpSocket* socket = server.nextPendingConnection();
      ++connections_;
      serve(*socket);
      socket->abort();
      delete socket;
    }
  }
  void serve(QTcpSocket& socket) {
    std::string buffer, lastLine;
    int unaskedSent = 0;
    while (!stop_ && socket.state() == QAbstractSocket::ConnectedState) {
      if (!socket.waitForReadyRead(unasked_ ? unaskedEveryMs_ : 20)) {
        if (unasked_ && unaskedSent < kUnaskedLimit) {
          const std::string text = unasked_(lastLine);
          if (!text.empty()) {
            ++unaskedSent;
            socket.write(text.data(), static_cast<qint64>(text.size()));
            socket.waitForBytesWritten(100);
          }
        }
        continue;
      }
      buffer += socket.readAll().toStdString();
      for (std::size_t end; (end = buffer.find('\n')) != std::string::npos;) {
        const std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        // The flood goes on while the request is worked on: unasked text lands after the request.
        if (unasked_ && unaskedSent < kUnaskedLimit) {
          const std::string text = unasked_(lastLine);
          if (!text.empty()) {
            ++unaskedSent;
            socket.write(text.data(), static_cast<qint64>(text.size()));
            socket.waitForBytesWritten(100);
            std::this_thread::sleep_for(std::chrono::milliseconds(unaskedEveryMs_));
          }
        }
        lastLine = line;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          requests_.push_back(line);
        }
        for (const ReplyPart& part : handler_(line)) {
          if (part.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(part.delayMs));
          if (stop_ || socket.state() != QAbstractSocket::ConnectedState) return;
          socket.write(part.bytes.data(), static_cast<qint64>(part.bytes.size()));
          while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(1000)) {
          }
          if (part.close) {
            socket.disconnectFromHost();
            return;
          }
        }
      }
    }
  }

  Handler handler_;
  Unasked unasked_;
  int unaskedEveryMs_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  quint16 port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

// One whole reply, terminator included.
inline std::vector<ReplyPart> whole(const std::string& text) {
  return {{text + "<END>\n"}};
}

class RecordingView : public ThesaurusView {
 public:
  std::vector<std::string> log;       // Memo2 entries
  std::vector<std::string> requests;  // Memo1 lines
  std::string status;
  bool stopEnabled = false;
  int pendingCalls = 0;
  std::function<void(int call)> onPending;
  int waitCalls = 0;
  std::function<void(int call)> onWait;

  void addLogEntry(const std::string& text) override { log.push_back(text); }
  void clearLog() override { log.clear(); }
  void addRequestLine(const std::string& text) override { requests.push_back(text); }
  void setStatus(const std::string& text) override { status = text; }
  void setStopEnabled(bool enabled) override { stopEnabled = enabled; }
  void processPendingMessages() override {
    ++pendingCalls;
    if (onPending) onPending(pendingCalls);
  }
  void processEventsWhileWaiting() override {
    ++waitCalls;
    if (onWait) onWait(waitCalls);
  }
};

// A model store with the given compound names (client IDs preset to preset) and ModelOpen on.
inline void OpenModelWithCompounds(const std::vector<std::string>& names, int preset = 0) {
  FreeModelStore();
  AllocateModelStore();
  PathBlock& path = *Store().PATH;
  path.N2 = static_cast<int>(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    CopyToField(path.CompoundNames[i + 1], names[i]);
    path.EIndexMetabolic[i + 1] = preset;
  }
  ModelOpen = 1;
}

inline void CloseModel() {
  ModelOpen = 0;
  FreeModelStore();
}

}  // namespace thesaurus_test

namespace thesaurus_test {

// A thesaurus file of about `bytes` bytes: compound k (PLQM k) has a main name "compound k", an
// alias "alias k" and a misspelling "cmpound k".
inline std::string GeneratedThesaurus(std::size_t bytes, int* compounds = nullptr) {
  std::string xml = "<?xml version=\"1.0\"?>\n<thesaurus>\n";
  int k = 0;
  while (xml.size() < bytes) {
    const std::string n = std::to_string(++k);
    xml += "<comp id=\"PLQM" + n + "\"><nam>compound " + n + "</nam><nam type=\"alias\">alias " + n +
           "</nam><err>cmpound " + n + "</err></comp>\n";
  }
  if (compounds) *compounds = k;
  return xml + "</thesaurus>\n";
}

}  // namespace thesaurus_test

#include <QCoreApplication>
#include <QElapsedTimer>

namespace thesaurus_test {

// Runs the event loop until the condition holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& condition, int ms = 3000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace thesaurus_test
