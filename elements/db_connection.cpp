#include "elements/db_connection.h"

#include <dlfcn.h>
#include <mysql.h>

namespace {

// The client is not linked: a handle can only come from a client already in the process, so it is
// looked up when a handle is closed, and a run that never holds one never maps the client.
decltype(&mysql_close) clientClose() {
  static decltype(&mysql_close) close = [] {
    void* client = dlopen(VELMORA_MARIADB_CLIENT, RTLD_NOW | RTLD_LOCAL);
    return client ? reinterpret_cast<decltype(&mysql_close)>(dlsym(client, "mysql_close")) : nullptr;
  }();
  return close;
}

}  // namespace

DbConnection::~DbConnection() {
  CloseDbConnection(this);
}

void CloseDbConnection(DbConnection* connection) {
  if (!connection) return;
  if (connection->Handle) {
    if (auto close = clientClose()) close(connection->Handle);
  }
  connection->Handle = nullptr;
}
