#pragma once
// The logic of the old thesaurus connector window: the same requests as the connector, sent without
// waiting (each batch takes whatever text has arrived so far), and a listening socket through which
// another program on this machine can exchange lines of text with the user.
//
// The listening socket is bound to the loopback interface only; when its port is taken, one line
// is logged and the window goes on without it. What a peer sends is shown in the log, so each peer
// may send only so much in all and only so many may be connected at once: any program on this
// machine can connect, and without bounds one could fill the memory.

#include <QTcpServer>
#include <QTcpSocket>

#include <cstddef>
#include <string>
#include <vector>

#include "network/thesaurus/thesaurus_view.h"

inline constexpr int kOldThesaurusListenPort = 1024;
inline constexpr int kOldThesaurusReportAllLast = 19000;
// What one peer of the listening socket may send over its connection; the lines people and programs
// exchange here are a few hundred characters. A peer that sends more is disconnected.
inline constexpr std::size_t kOldThesaurusPeerByteLimit = 1u << 20;
// Peers connected at once; a further connection is closed at once.
inline constexpr std::size_t kOldThesaurusPeerCountLimit = 16;
// A peer that neither sends nor is sent anything for this long is disconnected, so peers that only
// hold their connection cannot keep everyone else out.
inline constexpr int kOldThesaurusPeerIdleMs = 60000;

// The query name of a compound here: the text before its first "from" less its last character
// (normally the blank before "from"); the whole name without "from".
std::string OldCompoundQueryName(const char* name);
// For the entities of the total network also: the text before the first "_in" when there is no
// "from".
std::string OldEntityQueryName(const char* name);
// "b" or "B" and four digits other than "0000" at the start: 100000 plus the number.
bool GeneIdentifier(const std::string& query, int* id);

class OldThesaurusConnector {
 public:
  // listenPort: 1024 in the program; tests use a free port (0 picks one).
  OldThesaurusConnector(ThesaurusView& view, quint16 listenPort = kOldThesaurusListenPort);
  ~OldThesaurusConnector();
  OldThesaurusConnector(const OldThesaurusConnector&) = delete;
  OldThesaurusConnector& operator=(const OldThesaurusConnector&) = delete;

  std::string hostText;
  int clientPort = kOldThesaurusListenPort;
  int peerFlag = 0;
  int step = 0;
  bool listenTicked = false;
  // Why the listening socket could not be opened (empty when it listens or is off).
  std::string listenError;
  // Peers disconnected or refused for going past the bounds above.
  int droppedPeers = 0;

  // How long a peer may stay idle (kOldThesaurusPeerIdleMs; tests shorten it); applies to peers
  // that connect afterwards.
  void setPeerIdleLimit(int ms) { peerIdleMs_ = ms; }

  bool listening() const { return server_.isListening(); }
  quint16 listenPort() const { return server_.serverPort(); }
  bool clientConnected() const { return client_.state() == QAbstractSocket::ConnectedState; }
  QTcpSocket& client() { return client_; }

  void toggleListen();
  void prepareConnect();
  // Starts the connection; the status follows when it is made ("Connect to: ...") or fails
  // ("Error connecting to:" in the log).
  void connectTo(const std::string& host);
  void disconnectFromServer();
  void exitWindow();

  // Enter in the request box: to the first peer of the listening socket when one connected
  // (unchanged), else over the client socket with a line feed.
  void enterInRequestBox(const std::string& lastLine);
  void compounds();
  void all();
  void test();
  void reportAll();

  // What has arrived on the client connection and not been taken yet ("" when none).
  std::string takeReceived();

 private:
  void send(const std::string& text);
  void startListening();
  void stopListening();
  void lookUp(const std::string& query, int i, int* clientId);
  void takeLateReply();
  void onNewConnection();
  // Disconnects and forgets a peer; the status goes back to "Listening..." as at its disconnect.
  void dropPeer(QTcpSocket* peer);

  ThesaurusView& view_;
  quint16 wantedListenPort_;
  QTcpSocket client_;
  QTcpServer server_;
  std::vector<QTcpSocket*> peers_;
  int peerIdleMs_ = kOldThesaurusPeerIdleMs;
  bool quiet_ = false;
};
