#pragma once
// The client side of the thesaurus line protocol: one TCP connection to port 1949 of a named host,
// strictly one request line ("retrieve NAME\n" or "report N\n"), then its reply, which ends with
// "<END>\n". The connector session below is the logic of the connector window: connection
// commands, typed requests and the three batches (Compounds, test, report all) with STOP.
//
// The socket is used blocking on the calling (user-interface) thread, each wait bounded, and each
// request bounded as a whole: a server that dribbles bytes without ever ending its reply cannot hold
// the window. The protocol carries no request number, so a reply can be paired with its request
// only by the connection it comes on: each connection carries one request and its reply, and the
// next request goes over a connection made anew. A second or late reply, the rest of a reply given
// up (a timeout, a STOP, a "No" to waiting again) or a flood of text nobody asked for can never be
// read as the answer to a later request. Bytes that arrive before the request is sent are dropped.

#include <QTcpSocket>

#include <functional>
#include <stdexcept>
#include <string>

#include "network/thesaurus/thesaurus_view.h"
#include "platform/dialogs.h"

inline constexpr int kThesaurusPort = 1949;
inline constexpr int kThesaurusWaitMs = 3000;
inline constexpr int kThesaurusReadChunk = 5000;
// A request whose reply has not ended after this long is given up and the connection closed.
inline constexpr int kThesaurusRequestTimeoutMs = 20000;
// While a batch waits, pending events run this often (STOP).
inline constexpr int kThesaurusWaitSliceMs = 50;
inline constexpr const char* kThesaurusReplyEnd = "<END>\n";
// A reply longer than this is cut (the rest is read and dropped up to its end marker).
inline constexpr std::size_t kThesaurusReplyCap = 1u << 20;
// "report all" asks at most this many numbers even when the server never says one is invalid (and
// the local thesaurus lists at most this many, whatever its largest number).
inline constexpr int kThesaurusReportAllLimit = 1000000;
// Typed request lines are cut to this many characters.
inline constexpr std::size_t kThesaurusTypedLineMax = 255;

// ---- Texts of the protocol ------------------------------------------------------------------------

// The typed request for a line of the request box: cut to 255 characters, trimmed and collapsed;
// sent as typed (plus "\n") when it begins with "retrieve " or "report " (any case), as
// "report N\n" when it reads as a whole number other than 0, else as "retrieve TEXT\n".
std::string FormatTypedRequest(const std::string& line);
// "retrieve NAME\n"; line breaks in the name are removed so one name is one request.
std::string FormatRetrieveRequest(const std::string& name);
std::string FormatReportRequest(int number);
// The query name of a compound for the connector and the local thesaurus: the name before its
// first "from" (with case), trimmed and its white-space runs collapsed.
std::string CompoundQueryName(const char* compoundName);
// The text before the first line break of a reply.
std::string ReplyFirstLine(const std::string& reply);
// The identifier in a reply line: the text after the first capital "C" (the whole line without
// one) must hold at least two characters and a double quote; the part before the quote read as a
// whole number (0 when it is not one). False when there is no identifier.
bool ExtractClientId(const std::string& line, int* id);
// A "report" reply past the highest identifier.
bool IsInvalidNumberReply(const std::string& reply);

// ---- The blocking connection -----------------------------------------------------------------------

// A read or write on a connection that failed or went away.
class ThesaurusStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A reply that did not end within the request's time; what() is the text shown to the user.
class ThesaurusTimeout : public ThesaurusStreamError {
 public:
  using ThesaurusStreamError::ThesaurusStreamError;
};

// A wait ended by STOP (or by the connection being replaced while it waited).
class ThesaurusStopped : public std::runtime_error {
 public:
  ThesaurusStopped() : std::runtime_error("stopped") {}
};

// "No complete reply from the thesaurus server within N s" and that the connection was closed.
std::string ThesaurusTimeoutText(int requestTimeoutMs);

// One request, then its reply, over a connected socket.
class ThesaurusStream {
 public:
  // keepWaiting: called between short waits while a reply is awaited; false ends the wait with
  // ThesaurusStopped. Empty: the wait is not interrupted.
  ThesaurusStream(QTcpSocket& socket, int waitMs, int requestTimeoutMs = kThesaurusRequestTimeoutMs,
                  std::function<bool()> keepWaiting = {})
      : socket_(socket),
        waitMs_(waitMs),
        requestTimeoutMs_(requestTimeoutMs),
        keepWaiting_(std::move(keepWaiting)) {}
  // Drops what has arrived unasked (the rest of an earlier reply, or text nobody asked for);
  // returns how many bytes went.
  std::size_t dropUnasked();
  // Writes the request; a write that does not finish within the wait shows "Send operation
  // timeout" (nothing went out) or "Send operation incomplete" and returns.
  void sendRequest(const std::string& request);
  // Reads until the text ends with "<END>\n"; when a wait passes first asks "Read operation
  // initial timeout\nTry again?" (nothing came) or "Read operation problem\nTry again?": Yes waits
  // again (for a whole request time more), No returns what came. Throws ThesaurusTimeout when the
  // reply has not ended within the request's time, however the bytes trickle in. Bytes after the
  // end marker answer no request and are dropped.
  std::string readReply();
  // Whether the last readReply returned a reply that ended with its marker.
  bool replyEnded() const { return ended_; }

 private:
  QTcpSocket& socket_;
  int waitMs_;
  int requestTimeoutMs_;
  std::function<bool()> keepWaiting_;
  bool ended_ = false;
};

// ---- The connector window's session -------------------------------------------------------------

class ThesaurusConnector {
 public:
  explicit ThesaurusConnector(ThesaurusView& view);
  ~ThesaurusConnector();
  ThesaurusConnector(const ThesaurusConnector&) = delete;
  ThesaurusConnector& operator=(const ThesaurusConnector&) = delete;

  // The host text of the window and the connection's port (1949; tests use another).
  std::string hostText;
  int port = kThesaurusPort;
  int waitMs = kThesaurusWaitMs;
  int requestTimeoutMs = kThesaurusRequestTimeoutMs;
  int reportAllLimit = kThesaurusReportAllLimit;
  // 1 while a batch runs; STOP clears it.
  int running = 0;
  bool listenTicked = false;

  bool connected() const { return streamOpen_; }
  QTcpSocket& socket() { return socket_; }

  // "&Listen" (hidden here): flips the tick; ticked deactivates the socket ("Listening...").
  void toggleListen();
  // First half of "Connect": drops a connection, sets the port and the host text "localhost"
  // (the default of the question that the window asks next).
  void prepareConnect();
  // Second half, with the answer of the question (ignored when empty): connects and unticks
  // "&Listen". A failed attempt adds "Error connecting to:" and the host text to the log.
  void connectTo(const std::string& host);
  // "&Disconnect".
  void disconnectFromServer();
  // "E&xit" and the window's close: the socket is closed.
  void closeSocket();

  // A key in the request box: "Not connected!" without a connection (false). With enter, the
  // line is sent and its reply logged.
  bool keyInRequestBox(bool enter, const std::string& lastLine);
  // The batches.
  void compounds();
  void testRange(const std::string& firstText, const std::string& lastText);
  void reportAll();
  void stop();

 private:
  void deactivate();
  void onDisconnected();
  // A stream over the connection, made anew first when the last reply did not end.
  ThesaurusStream openStream(bool inBatch);
  std::string readReply(ThesaurusStream& stream);
  std::string exchange(const std::string& request, bool inBatch);
  void beginBatch();
  void endBatch();

  ThesaurusView& view_;
  QTcpSocket socket_;
  bool streamOpen_ = false;
  bool quietAbort_ = false;
  // The host the connection was made to, for making it anew.
  std::string connectedHost_;
  // The connection has carried a request: anything more on it answers no request in flight.
  bool outOfStep_ = false;
  // A batch is waiting for a reply: another request now would take its answer.
  bool waiting_ = false;
  // Counts connections made and dropped, so a wait sees its connection replaced under it.
  unsigned generation_ = 0;
};

// The box of a command that needs an open model ("Use File->Open(New) First"); false when none is
// open.
bool RequireOpenModelForThesaurus();
