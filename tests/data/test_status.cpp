// What a database call came to, as a value: the kind follows from the error
// raised, and a login that no server answers times out.
#include <stdexcept>

#include "data/cAdo.h"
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

}  // namespace
