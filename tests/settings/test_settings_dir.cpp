// Where tolvane.ini and SQLHistory.Dat live: TOLVANE_HOME, the program's own
// folder, or the user's configuration folder.
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "settings/Fbrenmoini.h"
#include "settings/Fpath.h"
#include "support/TestSupport.h"

using namespace tolvane;

namespace {

// Sets or removes an environment variable for the test's lifetime.
class ScopedEnv {
 public:
  // Remembers any value the variable had, then sets it, or removes it when value is nullopt, so a
  // test can also run with the variable absent.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  // Puts back the remembered value, or removes the variable if it had none.
  ~ScopedEnv() {
    if (saved_) ::setenv(name_, saved_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; every caller here passes a
  // string literal.
  const char* name_;
  std::optional<std::string> saved_;
};

// Returns the permission bits including the set-id and sticky bits, or 0 when stat fails, so a
// missing path never matches an expected mode.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

bool IsDir(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Members are built in order. The temporary folder comes first, then TOLVANE_HOME is removed and
// HOME is pointed into that folder, so the folder choice depends only on the test. Destruction
// restores both variables.
class SettingsDir : public ::testing::Test {
 protected:
  test::TempDir tmp;
  ScopedEnv noHome{"TOLVANE_HOME", std::nullopt};
  ScopedEnv home{"HOME", tmp.File("home")};
  std::string program = tmp.File("bin");
  // Both folders exist before each test, and the program folder is writable by the test.
  void SetUp() override {
    ::mkdir(program.c_str(), 0755);
    ::mkdir(tmp.File("home").c_str(), 0755);
  }
};

TEST_F(SettingsDir, TolvaneHomeWinsOverEverything) {
  // Trailing slashes are dropped, and the variable wins whether or not the program folder is
  // writable; no configuration folder is made.
  ScopedEnv set("TOLVANE_HOME", tmp.File("mine") + "//");
  EXPECT_EQ(SettingsDirFor(program, false), tmp.File("mine"));
  EXPECT_EQ(SettingsDirFor(program, true), tmp.File("mine"));
  EXPECT_EQ(GetExeDir(), tmp.File("mine"));
  EXPECT_FALSE(IsDir(tmp.File("home/.config/tolvane")));
}

// A writable program folder without an installed layout is used directly, and nothing is made
// under the home folder.
TEST_F(SettingsDir, WritableProgramFolderHoldsTheSettings) {
  EXPECT_EQ(SettingsDirFor(program, true), program);
  EXPECT_FALSE(IsDir(tmp.File("home/.config")));
}

// When the program folder is not writable, $XDG_CONFIG_HOME/tolvane is created with each missing
// parent at mode 0700. An empty history file is made there with mode 0600.
TEST_F(SettingsDir, UnwritableProgramFolderUsesXdgConfigHomeMadePrivate) {
  ScopedEnv xdg("XDG_CONFIG_HOME", tmp.File("cfg/deeper"));
  const std::string dir = tmp.File("cfg/deeper/tolvane");
  EXPECT_EQ(SettingsDirFor(program, false), dir);
  ASSERT_TRUE(IsDir(dir));
  EXPECT_EQ(ModeOf(dir), 0700u);
  EXPECT_EQ(ModeOf(tmp.File("cfg")), 0700u) << "missing parents are made 0700 too";
  // A first start finds an empty history rather than a missing one.
  EXPECT_EQ(ModeOf(dir + "/SQLHistory.Dat"), 0600u);
  EXPECT_EQ(test::ReadFile(dir + "/SQLHistory.Dat"), "");
}

// An unset, empty or relative XDG_CONFIG_HOME is ignored in favour of $HOME/.config/tolvane.
TEST_F(SettingsDir, WithoutXdgConfigHomeTheHomeConfigFolder) {
  struct {
    std::optional<std::string> xdg;
  } cases[] = {{std::nullopt}, {std::string()}, {std::string("relative/cfg")}};
  for (const auto& c : cases) {
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(SettingsDirFor(program, false), tmp.File("home/.config/tolvane"))
        << (c.xdg ? *c.xdg : "(unset)");
  }
  EXPECT_EQ(ModeOf(tmp.File("home/.config/tolvane")), 0700u);
}

// A folder that already exists keeps its mode 0750, and its history file is neither emptied nor
// replaced.
TEST_F(SettingsDir, AnExistingConfigFolderIsLeftAsItIs) {
  ScopedEnv xdg("XDG_CONFIG_HOME", tmp.File("cfg"));
  const std::string dir = tmp.File("cfg/tolvane");
  ::mkdir(tmp.File("cfg").c_str(), 0755);
  ::mkdir(dir.c_str(), 0750);
  test::WriteFile(dir + "/SQLHistory.Dat", "SELECT 1@p,d,u,w,;");
  EXPECT_EQ(SettingsDirFor(program, false), dir);
  EXPECT_EQ(ModeOf(dir), 0750u);
  EXPECT_EQ(test::ReadFile(dir + "/SQLHistory.Dat"), "SELECT 1@p,d,u,w,;");
}

TEST_F(SettingsDir, AnInstalledProgramUsesTheConfigFolderEvenWhenItCouldWrite) {
  // PREFIX/bin beside PREFIX/share/tolvane: root running /usr/bin/tolvane
  // must not put password files into /usr/bin.
  ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
  // Without share/tolvane beside bin the folder is not an installed one. Once that folder exists
  // it is, and that alone sends the settings to the home configuration folder even though bin is
  // writable.
  EXPECT_FALSE(IsInstalledProgramDir(program));
  ::mkdir(tmp.File("share").c_str(), 0755);
  ::mkdir(tmp.File("share/tolvane").c_str(), 0755);
  EXPECT_TRUE(IsInstalledProgramDir(program));
  EXPECT_EQ(SettingsDirFor(program, true), tmp.File("home/.config/tolvane"));
}

TEST_F(SettingsDir, TheSettingsFileFollowsTheChosenFolder) {
  // The build folder of the tests is writable and not installed: the
  // settings sit beside the test program, as beside tolvane in build/bin.
  EXPECT_EQ(GetExeDir(), GetProgramDir());
  EXPECT_EQ(GetIniFileName(), GetProgramDir() + "/tolvane.ini");
}

}  // namespace
