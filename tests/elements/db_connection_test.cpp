// The units store's database connection holder: closing releases the handle once.
#include <gtest/gtest.h>
#include <mysql.h>

#include "elements/db_connection.h"

namespace {

TEST(DbConnection, ClosingReleasesTheHandleOnce) {
  DbConnection empty;
  CloseDbConnection(&empty);
  EXPECT_EQ(empty.Handle, nullptr);

  DbConnection held;
  held.Handle = mysql_init(nullptr);
  ASSERT_NE(held.Handle, nullptr);
  CloseDbConnection(&held);
  EXPECT_EQ(held.Handle, nullptr);
  CloseDbConnection(&held);  // a second close does nothing

  auto* owned = new DbConnection;
  owned->Handle = mysql_init(nullptr);
  delete owned;  // closes: the leak checker of the sanitizer build sees the handle freed
}

}  // namespace
