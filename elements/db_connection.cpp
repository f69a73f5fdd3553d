#include "elements/db_connection.h"

#include <mysql.h>

DbConnection::~DbConnection() {
  CloseDbConnection(this);
}

void CloseDbConnection(DbConnection* connection) {
  if (!connection) return;
  if (connection->Handle) mysql_close(connection->Handle);
  connection->Handle = nullptr;
}
