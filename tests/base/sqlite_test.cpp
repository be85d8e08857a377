#include "core/base/sqlite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "core/base/random.h"

namespace lomaru::sqlite {
namespace {

namespace fs = std::filesystem;

TEST(Sqlite, TransactionsCommitOrRollBackAndStatementsAreKept) {
  auto db = Connection::open(":memory:").value();
  ASSERT_TRUE(db->exec("CREATE TABLE t (k TEXT PRIMARY KEY, v TEXT)"));
  {
    auto tx = Transaction::begin(*db).value();
    ASSERT_TRUE(db->run("INSERT INTO t VALUES (?, ?)", {"a", "1"}));
  }  // not committed: rolled back
  EXPECT_EQ(db->single_text("SELECT count(*) FROM t").value(), "0");
  {
    auto tx = Transaction::begin(*db).value();
    ASSERT_TRUE(db->run("INSERT INTO t VALUES (?, ?)", {"a", "ข้าว"}));
    ASSERT_TRUE(tx.commit());
  }
  auto read = db->prepare("SELECT v FROM t WHERE k = ?").value();
  read.bind(1, "a");
  ASSERT_EQ(read.step(), SQLITE_ROW);
  EXPECT_EQ(read.text(0), "ข้าว");
  EXPECT_FALSE(db->run("INSERT INTO t VALUES (?, ?)", {"a", "again"}));  // the key exists
}

TEST(Sqlite, ErrorsMapToTheProgramsCodes) {
  const fs::path dir = fs::temp_directory_path() / ("lomaru-sqlite-" + random_hex(6));
  fs::create_directories(dir);
  {
    std::ofstream(dir / "damaged.sqlite3") << std::string(4096, 'x');
    auto damaged = Connection::open(dir / "damaged.sqlite3");
    const Error error = damaged ? damaged.value()->exec("SELECT * FROM sqlite_master", "read").error() : damaged.error();
    EXPECT_EQ(error.code, "data-loss");
  }
  auto missing = Connection::open(dir / "absent" / "x.sqlite3", OpenOptions{.read_only = true});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, "failed-precondition");
  auto db = Connection::open(dir / "full.sqlite3").value();
  ASSERT_TRUE(db->exec("CREATE TABLE t (v BLOB); PRAGMA max_page_count = 8;"));
  Status filled = ok_status();
  for (int i = 0; i < 100 && filled.ok(); ++i)
    filled = db->exec("INSERT INTO t VALUES (zeroblob(4096))");
  ASSERT_FALSE(filled.ok());
  EXPECT_EQ(filled.error().code, "resource-exhausted");
  db.reset();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lomaru::sqlite
