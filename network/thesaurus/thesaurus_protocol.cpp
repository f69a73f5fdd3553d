/*
 * Builds the request texts of the thesaurus line protocol, parses its replies and runs blocking
 * exchanges with the server over one Qt socket. ThesaurusStream writes a request and reads until
 * the reply's end marker. Its reading is bounded by a byte cap, a silence wait that asks the user
 * whether to go on, a total deadline and, in batches, a callback that pumps events and reports
 * STOP. ThesaurusConnector owns the socket and treats each reply as the last use of its
 * connection: it marks the connection out of step, and the next openStream reconnects. A
 * generation counter, raised at each disconnect and connect, lets a waiting batch see that its
 * connection was replaced.
 */
#include "network/thesaurus/thesaurus_protocol.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/store/model_store.h"
#include "core/util/conversion.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/task_messages.h"
#include "network/thesaurus/thesaurus_messages.h"
#include "platform/dialogs.h"

namespace {

constexpr const char* kConnectionProblem = "Server Connection Problem\nTry restarting the client";

// CollapseSpaces works on the C string in place, so the length is cut back to its new terminator.
std::string collapsed(std::string text) {
  CollapseSpaces(text.data());
  text.resize(std::strlen(text.c_str()));
  return text;
}

bool endsWith(const std::string& text, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

}  // namespace

// ---- Texts ----------------------------------------------------------------------------------------

std::string FormatTypedRequest(const std::string& line) {
  // Cut, collapsed and stripped of line breaks. A line already starting with "retrieve " or
  // "report " goes out as it is, a nonzero integer becomes a report and anything else a retrieve:
  // "42" gives "report 42\n" and "ATP" gives "retrieve ATP\n".
  std::string text = collapsed(line.substr(0, std::min(line.size(), kThesaurusTypedLineMax)));
  RemoveNewlines(text);
  if (StartsWithNoCase(text.c_str(), "retrieve ") || StartsWithNoCase(text.c_str(), "report "))
    return text + "\n";
  const auto number = TryStrToInt(text);
  if (number && *number != 0) return "report " + text + "\n";
  return "retrieve " + text + "\n";
}

std::string FormatRetrieveRequest(const std::string& name) {
  std::string text = name;
  // Line breaks are removed so one name cannot turn into two requests.
  RemoveNewlines(text);
  return "retrieve " + text + "\n";
}

std::string FormatReportRequest(int number) {
  return "report " + std::to_string(number) + "\n";
}

std::string CompoundQueryName(const char* compoundName) {
  // Only the part before "from" is asked for, with runs of spaces collapsed.
  return collapsed(CopyUntilSubstring(compoundName, "from"));
}

std::string ReplyFirstLine(const std::string& reply) {
  // Without a line break the whole reply is the first line.
  return reply.substr(0, reply.find_first_of("\r\n"));
}

bool ExtractClientId(const std::string& line, int* id) {
  // The id is read after the first 'C' and up to the next double quote; without a 'C' the whole
  // line is used. A line beginning C123 followed by a quote gives 123. Text before the quote that
  // is not a number still returns true, with id 0; fewer than two characters or no quote gives
  // false.
  const std::size_t c = line.find('C');
  const std::string text = c == std::string::npos ? line : line.substr(c + 1);
  if (text.size() < 2) return false;
  const std::size_t quote = text.find('"');
  if (quote == std::string::npos) return false;
  *id = TryStrToInt(std::string_view(text).substr(0, quote)).value_or(0);
  return true;
}

bool IsInvalidNumberReply(const std::string& reply) {
  // Both forms of the server's invalid-number answer count; reportAll stops at the first one.
  return StartsWith(reply.c_str(), "Invalid PLQM value") || endsWith(reply, "not a valid PLQM value\n");
}

bool RequireOpenModelForThesaurus() {
  if (ModelOpen && Store().allocated()) return true;
  ShowMessage(kOpenModelFirstText, kNoModelOpenCaption);
  return false;
}

// ---- The blocking stream ---------------------------------------------------------------------------

std::string ThesaurusTimeoutText(int requestTimeoutMs) {
  // Milliseconds are rounded up to whole seconds, a negative value as 0: 1500 gives 2 s and 0
  // gives 0 s.
  return FormatText("No complete reply from the thesaurus server within %d s\nThe connection has been closed",
                    (std::max(requestTimeoutMs, 0) + 999) / 1000);
}

std::size_t ThesaurusStream::dropUnasked() {
  if (socket_.state() != QAbstractSocket::ConnectedState) return 0;
  // Bounded, so a server that never stops sending cannot keep the window here.
  std::size_t dropped = 0;
  // Reads at least once, then keeps reading while more is ready at once, until the cap; the count
  // is logged by the callers.
  do {
    dropped += static_cast<std::size_t>(socket_.readAll().size());
  } while (dropped < kThesaurusReplyCap && socket_.waitForReadyRead(0));
  return dropped;
}

void ThesaurusStream::sendRequest(const std::string& request) {
  if (socket_.state() != QAbstractSocket::ConnectedState) throw ThesaurusStreamError("not connected");
  if (socket_.write(request.data(), static_cast<qint64>(request.size())) < 0)
    throw ThesaurusStreamError(socket_.errorString().toStdString());
  // A write that cannot finish within waitMs_ on a socket that is still open gives a warning box
  // and returns normally with the rest still queued; a socket that has closed throws instead.
  while (socket_.bytesToWrite() > 0) {
    if (socket_.waitForBytesWritten(waitMs_)) continue;
    if (socket_.state() != QAbstractSocket::ConnectedState)
      throw ThesaurusStreamError(socket_.errorString().toStdString());
    WarningBox(socket_.bytesToWrite() >= static_cast<qint64>(request.size()) ? kSendTimeoutText
                                                                             : kSendIncompleteText);
    return;
  }
}

std::string ThesaurusStream::readReply() {
  ended_ = false;
  std::string reply;
  std::string tail;  // the last bytes seen (fewer than the end marker), so a split marker is found
  bool cut = false;
  const std::string endMarker = kThesaurusReplyEnd;
  std::vector<char> chunk(kThesaurusReadChunk);
  QElapsedTimer clock;
  clock.start();
  // Both deadline and silentSince are measured on clock, from the start of this read.
  qint64 deadline = requestTimeoutMs_;
  qint64 silentSince = 0;
  for (;;) {
    if (socket_.bytesAvailable() == 0) {
      const qint64 now = clock.elapsed();
      if (now >= deadline) throw ThesaurusTimeout(ThesaurusTimeoutText(requestTimeoutMs_));
      // After waitMs_ without a byte the user is asked; "no" returns what has arrived so far, with
      // ended_ still false.
      if (now - silentSince >= waitMs_) {
        const char* question = reply.empty() ? "Read operation initial timeout\nTry again?"
                                             : "Read operation problem\nTry again?";
        if (!ErrorYesNoBox(question)) return reply;
        // The user chose to wait: a whole request time more.
        silentSince = clock.elapsed();
        deadline = silentSince + requestTimeoutMs_;
        continue;
      }
      // Checked on each silent pass, so STOP or a replaced connection ends the wait with
      // ThesaurusStopped.
      if (keepWaiting_ && !keepWaiting_()) throw ThesaurusStopped();
      // The wait is the shorter of what is left of the silence window and of the deadline, in
      // batches at most kThesaurusWaitSliceMs so events and STOP are checked often, and at least 1
      // ms so it is never a zero wait.
      qint64 slice = std::min(waitMs_ - (now - silentSince), deadline - now);
      if (keepWaiting_) slice = std::min<qint64>(slice, kThesaurusWaitSliceMs);
      if (!socket_.waitForReadyRead(static_cast<int>(std::max<qint64>(slice, 1)))) {
        // A connection that went away is a failure of the stream, not a slow server.
        if (socket_.state() != QAbstractSocket::ConnectedState && socket_.bytesAvailable() == 0)
          throw ThesaurusStreamError(socket_.errorString().toStdString());
      }
      continue;
    }
    const qint64 got = socket_.read(chunk.data(), static_cast<qint64>(chunk.size()));
    if (got < 0) throw ThesaurusStreamError(socket_.errorString().toStdString());
    if (got == 0) continue;
    silentSince = clock.elapsed();
    // The tail is put in front so a marker split across two chunks is still found.
    const std::string seen = tail + std::string(chunk.data(), static_cast<std::size_t>(got));
    const std::size_t at = seen.find(endMarker);
    // The bytes of this chunk that belong to the reply: all of them, or up to its end marker.
    const std::size_t mine =
        at == std::string::npos ? static_cast<std::size_t>(got) : at + endMarker.size() - tail.size();
    // Past the cap nothing more is appended, but reading goes on until the marker, so the rest of
    // a long reply does not stay on the socket.
    const std::size_t room = kThesaurusReplyCap - std::min(reply.size(), kThesaurusReplyCap);
    reply.append(chunk.data(), std::min(mine, room));
    if (mine > room && !cut) {
      cut = true;
      LogPrintf("Thesaurus reply longer than %zu bytes was cut\n", kThesaurusReplyCap);
    }
    if (at != std::string::npos) {
      ended_ = true;
      // The extra bytes are those in this chunk after the marker plus whatever was queued behind
      // them.
      const std::size_t extra = static_cast<std::size_t>(got) - mine + dropUnasked();
      if (extra > 0)
        LogPrintf("Thesaurus server sent %zu bytes after a reply's end; they were dropped\n", extra);
      return reply;
    }
    // Keeping marker size minus one bytes is enough for any split marker and never holds a whole
    // one, which would already have been found.
    const std::size_t keep = std::min(seen.size(), endMarker.size() - 1);
    tail = seen.substr(seen.size() - keep);
    if (clock.elapsed() >= deadline) throw ThesaurusTimeout(ThesaurusTimeoutText(requestTimeoutMs_));
  }
}

// ---- The connector session ---------------------------------------------------------------------

ThesaurusConnector::ThesaurusConnector(ThesaurusView& view) : view_(view) {
  QObject::connect(&socket_, &QTcpSocket::disconnected, &socket_, [this] {
    // Runs only for a disconnect the connector did not cause itself while a stream was open.
    if (!quietAbort_ && streamOpen_) onDisconnected();
  });
  hostText.clear();
  toggleListen();
}

ThesaurusConnector::~ThesaurusConnector() {
  quietAbort_ = true;
  socket_.abort();
}

// generation_ is raised on every call, even with no connection, so a waiting batch notices the
// change. onDisconnected runs only when a stream was open, and quietAbort_ keeps the signal
// handler from running it a second time.
void ThesaurusConnector::deactivate() {
  ++generation_;
  outOfStep_ = false;
  if (socket_.state() == QAbstractSocket::UnconnectedState) return;
  const bool wasOpen = streamOpen_;
  quietAbort_ = true;
  socket_.abort();
  quietAbort_ = false;
  if (wasOpen) onDisconnected();
}

void ThesaurusConnector::onDisconnected() {
  streamOpen_ = false;
  toggleListen();
}

void ThesaurusConnector::toggleListen() {
  listenTicked = !listenTicked;
  // Turning listening on closes any connection through deactivate; turning it off only clears the
  // status.
  if (listenTicked) {
    deactivate();
    view_.setStatus("Listening...");
  } else {
    view_.setStatus("");
  }
}

void ThesaurusConnector::prepareConnect() {
  deactivate();
  // A port that is not positive falls back to kThesaurusPort.
  port = port > 0 ? port : kThesaurusPort;
  hostText = "localhost";
}

void ThesaurusConnector::connectTo(const std::string& host) {
  if (host.empty()) return;
  socket_.connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
  ++generation_;
  outOfStep_ = false;
  // Blocks up to waitMs for the connection; on failure the socket is aborted quietly, so the
  // disconnected handler does nothing and only the log line is left.
  if (socket_.waitForConnected(waitMs)) {
    streamOpen_ = true;
    connectedHost_ = host;
    view_.setStatus("Connect to: " + socket_.peerName().toStdString());
  } else {
    quietAbort_ = true;
    socket_.abort();
    quietAbort_ = false;
    view_.addLogEntry("Error connecting to:" + hostText);
  }
  listenTicked = false;
}

void ThesaurusConnector::disconnectFromServer() {
  deactivate();
  view_.setStatus("Listening...");
}

void ThesaurusConnector::closeSocket() {
  deactivate();
}

ThesaurusStream ThesaurusConnector::openStream(bool inBatch) {
  // Reconnects to the last host when the previous reply left the connection out of step; if that
  // fails, the window goes back to listening and the error is thrown.
  if (outOfStep_ && streamOpen_) {
    // The old connection may still deliver a reply nobody waits for (a second or late reply, the
    // rest of a cut one, text sent unasked): a new one cannot.
    quietAbort_ = true;
    socket_.abort();
    quietAbort_ = false;
    ++generation_;
    outOfStep_ = false;
    socket_.connectToHost(QString::fromStdString(connectedHost_), static_cast<quint16>(port));
    if (!socket_.waitForConnected(waitMs)) {
      quietAbort_ = true;
      socket_.abort();
      quietAbort_ = false;
      onDisconnected();
      throw ThesaurusStreamError("the connection could not be made again");
    }
  }
  std::function<bool()> keepWaiting;
  if (inBatch) {
    const unsigned generation = generation_;
    // Pumps events while waiting and returns false on STOP or once the connection has been
    // replaced since this stream opened.
    keepWaiting = [this, generation] {
      view_.processEventsWhileWaiting();
      return running != 0 && generation_ == generation;
    };
  }
  ThesaurusStream stream(socket_, waitMs, requestTimeoutMs, std::move(keepWaiting));
  // Drops any bytes queued before the request is sent, so they cannot be read as its reply.
  const std::size_t dropped = stream.dropUnasked();
  if (dropped > 0)
    LogPrintf("Thesaurus server sent %zu bytes that answer no request; they were dropped\n", dropped);
  return stream;
}

std::string ThesaurusConnector::readReply(ThesaurusStream& stream) {
  const unsigned generation = generation_;
  // waiting_ refuses Enter and new batches while a reply is awaited, since the event pumping can
  // call them. A timeout closes the connection; any other failure marks it out of step only when
  // generation_ is unchanged, because a raised generation means it has already been replaced.
  waiting_ = true;
  try {
    std::string reply = stream.readReply();
    waiting_ = false;
    // Whatever else comes on this connection answers no request of ours, and the protocol has no
    // request numbers to tell it from the next reply: the next request goes over a new connection.
    outOfStep_ = true;
    return reply;
  } catch (const ThesaurusTimeout&) {
    waiting_ = false;
    deactivate();
    throw;
  } catch (...) {
    waiting_ = false;
    if (generation_ == generation) outOfStep_ = true;
    throw;
  }
}

std::string ThesaurusConnector::exchange(const std::string& request, bool inBatch) {
  ThesaurusStream stream = openStream(inBatch);
  stream.sendRequest(request);
  return readReply(stream);
}

bool ThesaurusConnector::keyInRequestBox(bool enter, const std::string& lastLine) {
  if (!connected()) {
    ErrorBox(kNotConnectedText);
    return false;
  }
  if (!enter) return true;
  // With enter false only the connection is checked; while a batch waits the line is not sent and
  // false is returned.
  if (waiting_) return false;  // a batch waits for its reply on this connection
  const std::string reply = exchange(FormatTypedRequest(lastLine), false);
  view_.addLogEntry(reply);
  return true;
}

void ThesaurusConnector::beginBatch() {
  running = 1;
  view_.setStopEnabled(true);
}

void ThesaurusConnector::endBatch() {
  view_.setStopEnabled(false);
  running = 0;
}

void ThesaurusConnector::stop() {
  running = 0;
}

void ThesaurusConnector::compounds() {
  if (waiting_) return;  // started while a batch waits: its reply would be taken
  if (!RequireOpenModelForThesaurus()) return;
  if (!connected()) {
    ErrorBox(kNotConnectedText);
    return;
  }
  beginBatch();
  try {
    // The store is looked up at every step: events run between steps.
    for (int i = 1; running && Store().PATH && i <= std::min(Store().PATH->N2, kMaxDimension); ++i) {
      Store().PATH->EIndexMetabolic[i] = 0;
      const std::string query = CompoundQueryName(Store().PATH->CompoundNames[i]);
      // Each compound opens its own stream; since every reply marks the connection out of step,
      // each request after the first goes over a new connection.
      ThesaurusStream stream = openStream(true);
      stream.sendRequest(FormatRetrieveRequest(query));
      view_.addLogEntry(FormatText("Velmora ID %d\n%s\n", i, query.c_str()));
      const std::string reply = readReply(stream);
      view_.addLogEntry(reply);
      const std::string line = ReplyFirstLine(reply);
      // A name that is not found is added to the request lines and keeps index 0.
      if (line.find("No occurence") != std::string::npos) {
        view_.addRequestLine(line);
        continue;
      }
      int id = 0;
      // PATH may be gone after events ran during the wait, so it is checked again before the id is
      // stored.
      if (!ExtractClientId(line, &id) || !Store().PATH) continue;
      Store().PATH->EIndexMetabolic[i] = id;
      view_.processPendingMessages();
    }
  } catch (const ThesaurusStopped&) {
    // STOP while a reply was awaited: the batch ends as at any other STOP.
  } catch (const ThesaurusTimeout& timeout) {
    // The timeout has already closed the connection in readReply, so only the message is left to
    // show.
    ErrorBox(timeout.what());
  } catch (const ThesaurusStreamError&) {
    ErrorBox(kConnectionProblem);
  }
  endBatch();
}

void ThesaurusConnector::testRange(const std::string& firstText, const std::string& lastText) {
  if (waiting_) return;
  if (!connected()) {
    ErrorBox(kNotConnectedText);
    return;
  }
  const int first = TryStrToInt(firstText).value_or(0);
  const int last = TryStrToInt(lastText).value_or(0);
  if (first <= 0 || last <= 0) {
    ErrorBox(kNotValidIntegerText);
    return;
  }
  beginBatch();
  try {
    // n is long long, so ++n cannot overflow when last is INT_MAX.
    for (long long n = first; n <= last && running; ++n) {
      view_.addLogEntry(exchange(FormatReportRequest(static_cast<int>(n)), true));
      view_.processPendingMessages();
    }
  } catch (const ThesaurusStopped&) {
    // STOP while a reply was awaited: the batch ends as at any other STOP.
  } catch (const ThesaurusTimeout& timeout) {
    ErrorBox(timeout.what());
  } catch (const ThesaurusStreamError&) {
    ErrorBox(kConnectionProblem);
  }
  endBatch();
}

void ThesaurusConnector::reportAll() {
  if (waiting_) return;
  if (!connected()) {
    ErrorBox(kNotConnectedText);
    return;
  }
  beginBatch();
  try {
    int n = 1;
    for (; n <= reportAllLimit && running; ++n) {
      const std::string reply = exchange(FormatReportRequest(n), true);
      // The first invalid-number reply ends the listing and is not logged.
      if (IsInvalidNumberReply(reply)) break;
      view_.addLogEntry(reply);
      view_.processPendingMessages();
    }
    // n passes the limit only when the loop ran to its end, not after a STOP or an invalid number,
    // so only that case is noted.
    if (n > reportAllLimit)
      view_.addLogEntry(FormatText("report all stopped after %d numbers\n", reportAllLimit));
  } catch (const ThesaurusStopped&) {
    // STOP while a reply was awaited: the batch ends as at any other STOP.
  } catch (const ThesaurusTimeout& timeout) {
    ErrorBox(timeout.what());
  } catch (const ThesaurusStreamError&) {
    ErrorBox(kConnectionProblem);
  }
  endBatch();
}
