#pragma once
// Connecting from a window: the connect runs on a thread of its own while
// the window shows that it connects and keeps painting; Esc or キャンセル
// stop waiting at once (see WaitInBackground).
#include <QWidget>

#include "common/LongTask.h"
#include "data/DbStatus.h"
#include "data/cAdo.h"

namespace tolvane {

// Connects `ado` (a session, a connection test's own) as cAdo::Connect does,
// the connect itself off the window's thread: "接続中…" with the seconds,
// and for a data file its rows read and how much of it. A failure comes back
// as the status for the caller to show. A user who stops waiting gets a
// cancelled status without a message, `ado` as it was: the attempt is told
// to stop (a PostgreSQL or MySQL connect and a data file's load stop at once)
// and whatever it still makes is closed on its own thread.
// `waitStopped`, when given, tells whether the user stopped waiting (a
// declined question about a missing file is a cancel too, but not this).
DbStatus ConnectInBackground(QWidget* window, cAdo& ado, MissingDatabase missing = MissingDatabase::Ask,
                             bool* waitStopped = nullptr);

// The text of a wait for a connect, with the load of a data file when one
// runs: "接続中…  経過 1.2 秒  ファイル読み込み中: 12,345 行 (40%)".
WaitStatus ConnectWaitStatus(const QString& what, double seconds);

}  // namespace tolvane
