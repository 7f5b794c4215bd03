// What a database call came to, as a value: the kind follows from the error
// raised, and a login that no server answers times out.
#include <chrono>
#include <stdexcept>
#include <thread>

#include "data/ConnectionStop.h"
#include "data/cAdo.h"
#include "platform/BackgroundWork.h"
#include "settings/Fbrenmoini.h"
#include "support/TestSupport.h"

using namespace tolvane;

namespace {

TEST(DbStatus, TheKindFollowsTheErrorRaised) {
  const struct {
    std::exception_ptr error;
    DbStatus::Kind kind;
    const char* state;
  } cases[] = {
      {std::make_exception_ptr(ECancelled("実行を中止しました。")), DbStatus::Kind::Cancelled, ""},
      {std::make_exception_ptr(EDbError("timeout expired (SQLSTATE HYT00)", "HYT00")),
       DbStatus::Kind::TimedOut, "HYT00"},
      {std::make_exception_ptr(EDbError("Connection timeout expired (SQLSTATE HYT01)", "HYT01")),
       DbStatus::Kind::TimedOut, "HYT01"},
      {std::make_exception_ptr(EDbError("column \"x\" does not exist (SQLSTATE 42703)", "42703")),
       DbStatus::Kind::Failed, "42703"},
      {std::make_exception_ptr(EError("no such column: x (SQLite 1)")), DbStatus::Kind::Failed, ""},
      {std::make_exception_ptr(std::runtime_error("out of memory")), DbStatus::Kind::Failed, ""},
  };
  for (const auto& c : cases) {
    try {
      std::rethrow_exception(c.error);
    } catch (const std::exception& e) {
      const DbStatus status = DbStatus::Of(e);
      EXPECT_EQ(status.GetKind(), c.kind) << e.what();
      EXPECT_FALSE(status) << e.what();
      EXPECT_EQ(status.Message(), e.what()) << "the message is shown as the source gave it";
      EXPECT_EQ(status.SqlState(), c.state) << e.what();
    }
  }
  const DbStatus ok;
  EXPECT_TRUE(ok);
  EXPECT_TRUE(ok.Message().empty());
}

class Timeout : public test::HomeTest {};

// A loopback listener that accepts and never says a word: both client
// libraries give up at the login timeout, and the status says it timed out.
TEST_F(Timeout, ALoginNoServerAnswersTimesOut) {
  test::SilentListener silent;
  SetLoginTimeout(1);
  for (const std::string provider : {"PostgreSQL OLE DB Provider", "{MySQL ODBC 5.1 Driver}"}) {
    cAdo ado(provider + ",127.0.0.1:" + silent.Port() + "@db,u,p,");
    const DbStatus status = ado.Connect();
    EXPECT_TRUE(status.IsTimedOut()) << provider << ": " << status.Message();
    EXPECT_EQ(status.SqlState(), "HYT00") << provider;
    EXPECT_NE(status.Message().find("timeout"), std::string::npos) << status.Message();
    EXPECT_FALSE(ado.IsConnected());
  }
}

// A stop from another thread ends a connect that waits on a silent server
// at once, long before the login timeout, on both client libraries.
TEST_F(Timeout, AStopEndsAConnectThatWaitsOnTheServer) {
  test::SilentListener silent;
  SetLoginTimeout(15);
  for (const std::string provider : {"PostgreSQL OLE DB Provider", "{MySQL ODBC 5.1 Driver}"}) {
    const cAdo session(provider + ",127.0.0.1:" + silent.Port() + "@db,u,p,");
    ConnectionStop stop;
    std::thread stopper([&stop] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      stop.Cancel();
    });
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_THROW(OpenConnectionFor(session.GetTypeCode(), session.GetTypeName(), session.GetFields(),
                                   MissingDatabase::Refuse, &stop),
                 ECancelled)
        << provider;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    stopper.join();
    EXPECT_GE(seconds, 0.25) << provider << ": it waited until the stop";
    EXPECT_LT(seconds, 1.0) << provider << ": and no longer";
    // A stop given before the open starts stops it too.
    EXPECT_THROW(OpenConnectionFor(session.GetTypeCode(), session.GetTypeName(), session.GetFields(),
                                   MissingDatabase::Refuse, &stop),
                 ECancelled)
        << provider;
  }
}

// A work let go ends on its own thread and destroys its value there; the
// one waited for gives its value or its failure.
TEST(BackgroundWork, LetGoWorkEndsOnItsOwnThreadAndDropsItsValue) {
  struct Value {
    std::shared_ptr<std::thread::id> destroyedOn;
    ~Value() {
      if (destroyedOn) *destroyedOn = std::this_thread::get_id();
    }
  };
  auto destroyedOn = std::make_shared<std::thread::id>();
  std::atomic<bool> stopped{false};
  {
    BackgroundWork<std::unique_ptr<Value>> work(
        [&stopped, destroyedOn](TaskProgress&) {
          while (!stopped) std::this_thread::sleep_for(std::chrono::milliseconds(5));
          auto v = std::make_unique<Value>();
          v->destroyedOn = destroyedOn;
          return v;
        },
        [&stopped] { stopped = true; });
    bool woken = false;
    work.WhenFinished([&woken] { woken = true; });
    work.LetGo();
    EXPECT_TRUE(work.Progress().Cancelled());
    ASSERT_TRUE(WaitForLetGoWork(std::chrono::seconds(5)));
    EXPECT_FALSE(woken) << "a work let go never calls back";
  }
  EXPECT_NE(*destroyedOn, std::thread::id());
  EXPECT_NE(*destroyedOn, std::this_thread::get_id());

  BackgroundWork<int> answer([](TaskProgress&) { return 42; }, nullptr);
  while (!answer.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(answer.Take(), 42);
  BackgroundWork<int> failing([](TaskProgress&) -> int { throw EError(std::string("no")); }, nullptr);
  while (!failing.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_THROW(failing.Take(), EError);
}

}  // namespace
