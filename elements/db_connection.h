#pragma once
// Holder of the units store's database connection, which nothing opens: the handle is released with
// mysql_close when it is set. The client library is looked up only then (nothing links it).

struct st_mysql;
typedef struct st_mysql MYSQL;

// Empty when there is no connection.
class DbConnection {
 public:
  DbConnection() = default;
  ~DbConnection();  // closes the connection first
  DbConnection(const DbConnection&) = delete;
  DbConnection& operator=(const DbConnection&) = delete;

  MYSQL* Handle = nullptr;
};

// mysql_close on the handle when it is set; the handle is cleared in any case.
void CloseDbConnection(DbConnection* connection);
