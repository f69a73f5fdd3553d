/*
 * Runs the older thesaurus window over Qt sockets. A client socket sends requests to a thesaurus
 * server and reads whatever has arrived, without waiting for a whole reply. A server socket on the
 * loopback interface lets local programs exchange text with the window. The batches send each
 * request and take the received text at once, so a reply can be shown under a later request, and
 * takeLateReply picks up the last one. Listening peers are bounded in number, total bytes and idle
 * time, and every path that drops a peer removes it from peers_ before deleting it later.
 */
#include "network/thesaurus/thesaurus_old_connector.h"

#include <QHostAddress>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/store/model_store.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "network/thesaurus/thesaurus_protocol.h"

namespace {

// Returns the text before the character that comes just before the first "from": "ATP from cell"
// gives "ATP", and a name starting with "from" gives "". found tells callers whether "from"
// occurred at all.
std::string beforeFrom(const std::string& name, bool* found) {
  const std::size_t at = name.find("from");
  *found = at != std::string::npos;
  if (!*found) return name;
  return at > 0 ? name.substr(0, at - 1) : std::string();
}

}  // namespace

std::string OldCompoundQueryName(const char* name) {
  bool found = false;
  return beforeFrom(name ? name : "", &found);
}

std::string OldEntityQueryName(const char* name) {
  const std::string text = name ? name : "";
  bool found = false;
  std::string query = beforeFrom(text, &found);
  if (found) return query;
  // Reached only without "from": "glc_in" gives "glc".
  const std::size_t in = text.find("_in");
  return in == std::string::npos ? text : text.substr(0, in);
}

bool GeneIdentifier(const std::string& query, int* id) {
  // At least five characters are required, though only the first five are read: "b0123x" gives
  // 100123, while "b0000" and "bx123" give false and leave id unchanged.
  if (query.size() < 5 || (query[0] != 'b' && query[0] != 'B')) return false;
  int number = 0;
  for (int k = 1; k <= 4; ++k) {
    if (!std::isdigit(static_cast<unsigned char>(query[k]))) return false;
    number = number * 10 + (query[k] - '0');
  }
  if (number == 0) return false;
  *id = 100000 + number;
  return true;
}

OldThesaurusConnector::OldThesaurusConnector(ThesaurusView& view, quint16 listenPort)
    : view_(view), wantedListenPort_(listenPort) {
  QObject::connect(&client_, &QTcpSocket::connected, &client_,
                   [this] { view_.setStatus("Connect to: " + client_.peerName().toStdString()); });
  // quiet_ keeps the handler from toggling when toggleListen itself aborts the client, which would
  // turn listening off again at once.
  QObject::connect(&client_, &QTcpSocket::disconnected, &client_, [this] {
    if (!quiet_) toggleListen();
  });
  QObject::connect(
      &client_, &QTcpSocket::errorOccurred, &client_, [this](QAbstractSocket::SocketError error) {
        // A server closing the connection is the disconnect event, and a poll that found nothing new
        // (taking the received text) is no error.
        if (error == QAbstractSocket::RemoteHostClosedError || error == QAbstractSocket::SocketTimeoutError)
          return;
        view_.addLogEntry("Error connecting to:" + hostText);
      });
  QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { onNewConnection(); });
  toggleListen();
}

OldThesaurusConnector::~OldThesaurusConnector() {
  // Signals are cut before the abort, so the disconnected handlers do not toggle listening or
  // update the view while the connector is destroyed.
  QObject::disconnect(&client_, nullptr, nullptr, nullptr);
  for (QTcpSocket* peer : peers_) QObject::disconnect(peer, nullptr, nullptr, nullptr);
  client_.abort();
}

void OldThesaurusConnector::startListening() {
  if (server_.isListening()) return;
  listenError.clear();
  // Only programs on this machine may connect.
  if (!server_.listen(QHostAddress::LocalHost, wantedListenPort_)) {
    listenError = server_.errorString().toStdString();
    std::fprintf(stderr, "Thesaurus connector: not listening on port %u: %s\n", unsigned(wantedListenPort_),
                 listenError.c_str());
  }
}

void OldThesaurusConnector::stopListening() {
  if (server_.isListening()) server_.close();
}

void OldThesaurusConnector::onNewConnection() {
  while (QTcpSocket* peer = server_.nextPendingConnection()) {
    const std::string address = peer->peerAddress().toString().toStdString();
    // Checked before adding, so at most kOldThesaurusPeerCountLimit peers are kept; a refused
    // socket is aborted, and Qt deletes it once control is back in the event loop.
    if (peers_.size() >= kOldThesaurusPeerCountLimit) {
      ++droppedPeers;
      std::fprintf(stderr,
                   "Thesaurus connector: connection from %s closed: %zu peers are connected already\n",
                   address.c_str(), peers_.size());
      peer->abort();
      peer->deleteLater();
      continue;
    }
    peers_.push_back(peer);
    // peerFlag is not cleared here when peers leave, so after the first peer Enter goes to the
    // peers, and nowhere once they have all gone.
    peerFlag = 1;
    view_.setStatus("Connect to: " + address);
    view_.clearLog();
    // The idle clock: restarted by every byte either way, it drops a peer that only holds a place.
    auto* idle = new QTimer(peer);
    idle->setObjectName("idleTimer");
    idle->setSingleShot(true);
    idle->setInterval(peerIdleMs_);
    // The timer is a child of the peer and is deleted with it; the lambda keeps the limit that was
    // in force at connection time, so setPeerIdleLimit affects only later peers.
    QObject::connect(idle, &QTimer::timeout, peer, [this, peer, address, idleMs = peerIdleMs_] {
      ++droppedPeers;
      std::fprintf(stderr, "Thesaurus connector: peer %s was idle for %g s and was disconnected\n",
                   address.c_str(), idleMs / 1000.0);
      dropPeer(peer);
    });
    QObject::connect(peer, &QTcpSocket::bytesWritten, idle, [idle] { idle->start(); });
    idle->start();
    QObject::connect(
        peer, &QTcpSocket::readyRead, peer, [this, peer, address, idle, received = std::size_t{0}]() mutable {
          idle->start();
          const QByteArray text = peer->readAll();
          received += static_cast<std::size_t>(text.size());
          if (received > kOldThesaurusPeerByteLimit) {
            ++droppedPeers;
            std::fprintf(stderr,
                         "Thesaurus connector: peer %s sent more than %zu bytes and was disconnected\n",
                         address.c_str(), kOldThesaurusPeerByteLimit);
            dropPeer(peer);
            return;
          }
          view_.addLogEntry(std::string(text.constData(), static_cast<std::size_t>(text.size())));
        });
    // A peer that leaves normally is removed and deleted later; the status goes back to listening.
    QObject::connect(peer, &QTcpSocket::disconnected, peer, [this, peer] {
      view_.setStatus("Listening...");
      peers_.erase(std::remove(peers_.begin(), peers_.end(), peer), peers_.end());
      peer->deleteLater();
    });
  }
}

void OldThesaurusConnector::dropPeer(QTcpSocket* peer) {
  // All of the peer's signals are cut first, so the abort does not run its disconnected handler
  // and erase it a second time; the timers are stopped so no idle timeout fires for a peer that is
  // being deleted.
  QObject::disconnect(peer, nullptr, nullptr, nullptr);
  for (QTimer* timer : peer->findChildren<QTimer*>()) timer->stop();
  peer->abort();
  peers_.erase(std::remove(peers_.begin(), peers_.end(), peer), peers_.end());
  view_.setStatus("Listening...");
  peer->deleteLater();
}

void OldThesaurusConnector::toggleListen() {
  listenTicked = !listenTicked;
  if (listenTicked) {
    // Turning listening on first aborts the client quietly, so the window acts as either a
    // listener or a client.
    quiet_ = true;
    client_.abort();
    quiet_ = false;
    startListening();
    view_.setStatus("Listening...");
  } else {
    stopListening();
    view_.setStatus("");
  }
}

void OldThesaurusConnector::prepareConnect() {
  if (client_.state() != QAbstractSocket::UnconnectedState) client_.abort();
  // A client port still equal to the listening port is replaced by kThesaurusPort; any other value
  // is kept.
  clientPort = clientPort == kOldThesaurusListenPort ? kThesaurusPort : clientPort;
  hostText = "localhost";
}

void OldThesaurusConnector::connectTo(const std::string& host) {
  if (host.empty()) return;
  // The connection is made asynchronously, and its result arrives through the signals connected in
  // the constructor. listenTicked is cleared without closing the server, so the next toggle finds
  // it listening already.
  client_.connectToHost(QString::fromStdString(host), static_cast<quint16>(clientPort));
  listenTicked = false;
}

void OldThesaurusConnector::disconnectFromServer() {
  client_.abort();
  startListening();
  view_.setStatus("Listening...");
}

void OldThesaurusConnector::exitWindow() {
  stopListening();
  client_.abort();
}

void OldThesaurusConnector::send(const std::string& text) {
  // The text is dropped when the client is not connected; flush hands it to the socket without
  // waiting for the server.
  if (!clientConnected()) return;
  client_.write(text.data(), static_cast<qint64>(text.size()));
  client_.flush();
}

std::string OldThesaurusConnector::takeReceived() {
  if (client_.state() == QAbstractSocket::UnconnectedState) return {};
  // Polls with a zero wait until nothing more is ready, so it returns only what has arrived by
  // now; a reply still on its way is left for a later call.
  while (client_.waitForReadyRead(0)) {
  }
  const QByteArray text = client_.readAll();
  return std::string(text.constData(), static_cast<std::size_t>(text.size()));
}

void OldThesaurusConnector::enterInRequestBox(const std::string& lastLine) {
  if (peerFlag) {
    // The first peer may have gone; then the line has nowhere to go.
    if (!peers_.empty() && peers_.front()->state() == QAbstractSocket::ConnectedState) {
      peers_.front()->write(lastLine.data(), static_cast<qint64>(lastLine.size()));
      peers_.front()->flush();
    }
    return;
  }
  send(lastLine + "\n");
}

void OldThesaurusConnector::lookUp(const std::string& query, int i, int* clientId) {
  // Nothing waits for the reply, so the text taken may answer an earlier request. The id comes
  // from its first line and is written only when ExtractClientId succeeds; otherwise clientId
  // keeps its earlier value.
  send(FormatRetrieveRequest(query));
  const std::string echo = FormatText("%s Velmora ID %d\n", query.c_str(), i);
  view_.addLogEntry(echo);
  const std::string text = takeReceived();
  view_.addLogEntry(text);
  view_.addLogEntry(FormatText("%d\n", i));
  view_.addLogEntry(echo);
  const std::string line = ReplyFirstLine(text);
  // The reply text is matched exactly as the server writes it.
  if (line.find("No occurence") != std::string::npos) view_.addRequestLine(line);
  int id = 0;
  if (ExtractClientId(line, &id)) *clientId = id;
}

void OldThesaurusConnector::takeLateReply() {
  // The text that came after the last request is shown; which compound it answers is unknown, so
  // it is stored nowhere.
  const std::string text = takeReceived();
  view_.addLogEntry(text);
}

void OldThesaurusConnector::compounds() {
  if (!RequireOpenModelForThesaurus()) return;
  PathBlock& path = *Store().PATH;
  // step is the public counter, so the index being asked is visible from outside during the loop.
  for (step = 1; step <= std::min(path.N2, kMaxDimension); ++step) {
    path.EIndexMetabolic[step] = 0;
    lookUp(OldCompoundQueryName(path.CompoundNames[step]), step, &path.EIndexMetabolic[step]);
  }
  takeLateReply();
}

void OldThesaurusConnector::all() {
  // The total-network block is also needed. Gene identifiers such as "b0123" are stored directly,
  // without asking the server.
  if (!RequireOpenModelForThesaurus() || !Store().TCN) return;
  TcnBlock& tcn = *Store().TCN;
  for (step = 1; step <= std::min(tcn.N2, kMaxDimension); ++step) {
    const std::string query = OldEntityQueryName(tcn.EntityNames[step]);
    int gene = 0;
    if (GeneIdentifier(query, &gene)) {
      tcn.EIndexTotal[step] = gene;
      continue;
    }
    lookUp(query, step, &tcn.EIndexTotal[step]);
  }
  takeLateReply();
}

void OldThesaurusConnector::test() {
  // Sends reports 1 to 5, then three fixed names, and adds whatever text has arrived after each
  // one to the request lines.
  for (step = 1; step <= 5; ++step) {
    send(FormatReportRequest(step));
    view_.addRequestLine(takeReceived());
  }
  for (const char* name : {"ATP", "ADP", "water"}) {
    send(FormatRetrieveRequest(name));
    view_.addRequestLine(takeReceived());
  }
}

void OldThesaurusConnector::reportAll() {
  // One report request per number up to kOldThesaurusReportAllLast, with no stop check and no
  // end-of-numbers test.
  for (step = 1; step <= kOldThesaurusReportAllLast; ++step) {
    send(FormatReportRequest(step));
    view_.addRequestLine(takeReceived());
  }
}
