// Whole-file replacement: through links, with fixed modes for private files,
// without temporaries left behind.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/cFileIO.h"
#include "support/TestSupport.h"

using namespace tolvane;

namespace {

class FileIO : public test::HomeTest {};

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

bool IsLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  while (dirent* e = d ? ::readdir(d) : nullptr) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  if (d) ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FileIO, SavingThroughALinkReplacesWhatItPointsTo) {
  ::mkdir(home.File("sub").c_str(), 0700);
  test::WriteFile(home.File("sub/target.sql"), "old");
  ::chmod(home.File("sub/target.sql").c_str(), 0640);
  // A relative link, and a link to that link from another folder.
  ASSERT_EQ(::symlink("target.sql", home.File("sub/link.sql").c_str()), 0);
  ASSERT_EQ(::symlink("sub/link.sql", home.File("outer.sql").c_str()), 0);
  struct {
    const char* path;
    const char* text;
  } cases[] = {{"sub/link.sql", "through one link"}, {"outer.sql", "through two links"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(cFileIO::WriteText(home.File(c.path), c.text)) << c.path;
    EXPECT_TRUE(IsLink(home.File(c.path))) << c.path << " stays a link";
    EXPECT_EQ(test::ReadFile(home.File("sub/target.sql")), c.text);
    EXPECT_EQ(ModeOf(home.File("sub/target.sql")), 0640u) << "an editor file keeps its mode";
  }
  // A link to a file that is not there yet makes that file.
  ASSERT_EQ(::symlink("sub/new.sql", home.File("dangling.sql").c_str()), 0);
  ASSERT_TRUE(cFileIO::WriteText(home.File("dangling.sql"), "new"));
  EXPECT_TRUE(IsLink(home.File("dangling.sql")));
  EXPECT_EQ(test::ReadFile(home.File("sub/new.sql")), "new");
  EXPECT_EQ(Names(home.path()), (std::vector<std::string>{"dangling.sql", "outer.sql", "sub"}));
}

TEST_F(FileIO, PrivateFilesAreAlways0600) {
  test::WriteFile(home.File("open.dat"), "x");
  ::chmod(home.File("open.dat").c_str(), 0644);
  test::WriteFile(home.File("planted-target"), "x");
  ::chmod(home.File("planted-target").c_str(), 0666);
  ASSERT_EQ(::symlink("planted-target", home.File("linked.dat").c_str()), 0);
  const mode_t oldMask = ::umask(0);
  for (const char* name : {"open.dat", "linked.dat", "new.dat"}) {
    cFileIO::WritePrivateFileAtomic(home.File(name), "secret");
    EXPECT_EQ(ModeOf(home.File(name)), 0600u) << name;
    EXPECT_EQ(test::ReadFile(home.File(name)), "secret");
  }
  ::umask(oldMask);
  EXPECT_TRUE(IsLink(home.File("linked.dat")));
}

std::vector<std::string> seenDuringWrite;
void LookAtFolder(const std::string& target) {
  seenDuringWrite = Names(target.substr(0, target.rfind('/')));
}

TEST_F(FileIO, NoNamedTemporaryWhileTheBytesAreWritten) {
  test::WriteFile(home.File("a.ini"), "old");
  {
    ScopedOverride look(cFileIO::SetBytesWrittenHook, LookAtFolder);
    cFileIO::WritePrivateFileAtomic(home.File("a.ini"), "new");
  }
  // The bytes went to a file without a name: a kill while they were written
  // would have left nothing behind.
  EXPECT_EQ(seenDuringWrite, std::vector<std::string>{"a.ini"});
  EXPECT_EQ(Names(home.path()), std::vector<std::string>{"a.ini"});
  EXPECT_EQ(test::ReadFile(home.File("a.ini")), "new");
}

TEST_F(FileIO, StaleTemporariesOfOurNamingAreRemoved) {
  test::WriteFile(home.File("a.ini"), "x");
  const char* stale[] = {"a.ini.tmp0123456789abcdef", "a.ini.tmpfedcba9876543210"};
  const char* kept[] = {"a.ini.tmp0123", "b.ini.tmp0123456789abcdef", "a.ini.tmp0123456789abcdeg",
                        "a.ini.tmp00000000000000000"};
  for (const char* n : stale) test::WriteFile(home.File(n), "password");
  for (const char* n : kept) test::WriteFile(home.File(n), "other");
  // One that a running replacement holds stays.
  const std::string busy = home.File("a.ini.tmpaaaaaaaaaaaaaaaa");
  int fd = ::open(busy.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  // The lock belongs to this open file: a second descriptor of this same
  // process asks anew, as another process would.
  cFileIO::RemoveStaleTemporaries(home.File("a.ini"));
  ::close(fd);
  for (const char* n : stale) EXPECT_NE(::access(home.File(n).c_str(), F_OK), 0) << n;
  for (const char* n : kept) EXPECT_EQ(::access(home.File(n).c_str(), F_OK), 0) << n;
  EXPECT_EQ(::access(busy.c_str(), F_OK), 0);
}

}  // namespace
