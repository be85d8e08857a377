// A child process writes a stream of writes and transactions and reports each
// acknowledged one through a pipe; it is killed with SIGKILL in mid-stream.
// Reopened, the store must hold every acknowledged write, no part of any
// transaction, and pass SQLite's integrity check.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <set>
#include <sstream>

#include "core/store/document_store.h"
#include "tests/store/document_store_testing.h"

namespace lomaru::store {
namespace {

using store_testing::ScratchDir;

void report(int fd, const std::string& line) {
  if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(3);
}

[[noreturn]] void write_until_killed(const std::filesystem::path& file, DocumentStoreOptions::Sync sync, int ack_fd,
                                     int first) {
  DocumentStoreOptions options;
  options.sync = sync;
  auto opened = DocumentStore::open(file, options);
  if (!opened) ::_exit(2);
  auto store = opened.value();
  for (int i = first; i < first + 200000; ++i) {
    if ((i - first) % 3 != 2) {
      if (!store->set("log/e" + std::to_string(i), {{"i", i}, {"pad", std::string(300, 'p')}})) ::_exit(2);
      report(ack_fd, "w " + std::to_string(i) + "\n");
    } else {
      auto n = store->run_transaction([i](Transaction& tx) -> Result<Json> {
        auto c = tx.get("counters/c");
        if (!c) return c.error();
        const int64_t next = (c.value().exists ? c.value().data["n"].get<int64_t>() : 0) + 1;
        tx.set("counters/c", {{"n", next}});
        tx.set("tx/t" + std::to_string(next), {{"n", next}});
        tx.update("log/e" + std::to_string(i - 1), {{"tx", next}});
        tx.set("counters/mirror", {{"n", next}});
        return Json(next);
      });
      if (!n) ::_exit(2);
      report(ack_fd, "t " + std::to_string(n.value().get<int64_t>()) + "\n");
    }
  }
  ::_exit(0);
}

struct Acks {
  std::set<int> writes;
  int64_t transactions = 0;
};

// Runs one child, kills it after `kill_after` acknowledgements, and collects
// every acknowledgement it made before it died.
Acks run_and_kill(const std::filesystem::path& file, DocumentStoreOptions::Sync sync, int first, int kill_after) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    write_until_killed(file, sync, fds[1], first);
  }
  ::close(fds[1]);
  Acks acks;
  std::string pending;
  char buffer[4096];
  int seen = 0;
  bool killed = false;
  while (true) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    pending.append(buffer, static_cast<size_t>(n));
    size_t newline;
    while ((newline = pending.find('\n')) != std::string::npos) {
      std::istringstream line(pending.substr(0, newline));
      pending.erase(0, newline + 1);
      char kind;
      int64_t value;
      line >> kind >> value;
      if (kind == 'w') acks.writes.insert(static_cast<int>(value));
      if (kind == 't') acks.transactions = std::max(acks.transactions, value);
      if (++seen == kill_after && !killed) {
        ::kill(pid, SIGKILL);
        killed = true;
      }
    }
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself: " << status;
  return acks;
}

std::string integrity_of(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
  std::string answer;
  if (sqlite3_step(stmt) == SQLITE_ROW) answer = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return answer;
}

TEST(DocumentStoreCrash, KilledWriterLosesNothingAcknowledged) {
  std::mt19937 random(std::random_device{}());
  for (auto sync : {DocumentStoreOptions::Sync::Full, DocumentStoreOptions::Sync::Normal}) {
    ScratchDir dir;
    const auto file = dir.path() / "documents.sqlite3";
    Acks all;
    for (int round = 0; round < 3; ++round) {
      const int kill_after = 50 + static_cast<int>(random() % 250);
      const Acks acks = run_and_kill(file, sync, round * 1'000'000, kill_after);
      ASSERT_GE(acks.writes.size() + static_cast<size_t>(acks.transactions > 0), 1u);
      all.writes.insert(acks.writes.begin(), acks.writes.end());
      all.transactions = std::max(all.transactions, acks.transactions);

      // Reopened as the program would after the crash.
      auto store = store_testing::open_store(dir.path(), {sync});
      for (int i : all.writes) {
        auto got = store->get("log/e" + std::to_string(i));
        ASSERT_TRUE(got && got.value().exists) << "acknowledged write " << i << " is lost";
        ASSERT_EQ(got.value().data["i"], i);
      }
      const Json c = store->get("counters/c").value().data;
      const Json mirror = store->get("counters/mirror").value().data;
      const int64_t n = c.value("n", int64_t{0});
      // The last transaction may have committed without its acknowledgement getting out.
      EXPECT_GE(n, all.transactions);
      EXPECT_LE(n, all.transactions + 1);
      EXPECT_EQ(mirror.value("n", int64_t{0}), n) << "a transaction was applied in part";
      auto tx_docs = store->query(Query::collection_of("tx"));
      ASSERT_TRUE(tx_docs);
      EXPECT_EQ(static_cast<int64_t>(tx_docs.value().size()), n) << "a transaction was applied in part";
      auto marked = store->query(Query::collection_of("log").where("tx", ">", 0));
      ASSERT_TRUE(marked);
      EXPECT_EQ(static_cast<int64_t>(marked.value().size()), n) << "a transaction was applied in part";
      all.transactions = n;
      store.reset();
      EXPECT_EQ(integrity_of(file), "ok");
    }
  }
}

}  // namespace
}  // namespace lomaru::store
