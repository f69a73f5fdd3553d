#include "platform/folders.h"
#include "services/process_state.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>

#include <QCoreApplication>

#include "support/test_environment.h"

namespace fs = std::filesystem;

namespace {

// Points VELMORA_HOME at a private program folder with a small "Examples" tree, and puts the work
// folder, the current folder and the environment back afterwards.
class FoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    savedHome_ = std::getenv("VELMORA_HOME");
    savedCurrent_ = CurrentFolder();
    program_ = testenv::MakeTempDir("program");
    fs::create_directories(program_ + "/Examples/Sub");
    testenv::WriteFile(program_ + "/Examples/Glyc.vmr", "model");
    testenv::WriteFile(program_ + "/Examples/Sub/data.tab", "1 2");
    testenv::WriteFile(program_ + "/bl.vmr", "template");
    ::setenv("VELMORA_HOME", (program_ + "/").c_str(), 1);
  }
  void TearDown() override {
    SetWorkFolder("");
    SetCurrentFolder(savedCurrent_);
    ::setenv("VELMORA_HOME", savedHome_.c_str(), 1);
  }
  std::string program_;
  std::string savedHome_;
  std::string savedCurrent_;
};

}  // namespace

TEST_F(FoldersTest, ProgramFolderIsTheExecutablesUnlessTheEnvironmentNamesOne) {
  EXPECT_EQ(ProgramFolder(), program_);
  ::unsetenv("VELMORA_HOME");
  EXPECT_EQ(ProgramFolder(), QCoreApplication::applicationDirPath().toStdString());
}

TEST_F(FoldersTest, ANewWorkFolderIsSeededWithTheExamplesAnExistingOneIsNot) {
  const std::string fresh = testenv::MakeTempDir("work") + "/new/Velmora";
  std::string error;
  ASSERT_TRUE(SetWorkFolder(fresh, &error)) << error;
  EXPECT_EQ(WorkFolder(), fresh);
  EXPECT_EQ(testenv::ReadFile(fresh + "/Examples/Glyc.vmr"), "model");
  EXPECT_EQ(testenv::ReadFile(fresh + "/Examples/Sub/data.tab"), "1 2");

  const std::string existing = testenv::MakeTempDir("existing");
  ASSERT_TRUE(SetWorkFolder(existing + "/", &error)) << error;
  EXPECT_EQ(WorkFolder(), existing);
  EXPECT_FALSE(fs::exists(existing + "/Examples"));
}

TEST_F(FoldersTest, AWorkFolderThatCannotBeMadeIsRefusedAndTheOldOneKept) {
  const std::string kept = testenv::MakeTempDir("kept");
  ASSERT_TRUE(SetWorkFolder(kept));
  const std::string blocker = testenv::MakeTempDir("blocked") + "/file";
  testenv::WriteFile(blocker, "x");
  std::string error;
  EXPECT_FALSE(SetWorkFolder(blocker + "/Velmora", &error));
  EXPECT_NE(error.find(blocker), std::string::npos) << error;
  EXPECT_EQ(WorkFolder(), kept);
}

TEST_F(FoldersTest, DefaultWorkFolderIsVelmoraUnderTheDocumentsFolder) {
  const std::string expected = std::string(std::getenv("HOME")) + "/Documents/Velmora";
  EXPECT_EQ(DefaultWorkFolder(), expected);
  EXPECT_EQ(WorkFolder(), expected);
  EXPECT_TRUE(fs::is_directory(expected));
}

// The desktop's list of user folders may name another documents folder; lines it cannot use leave
// "Documents" in the home folder.
TEST_F(FoldersTest, TheDocumentsFolderIsTheOneTheUserFolderListNames) {
  const std::string home = std::getenv("HOME");
  const std::string list = std::string(std::getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs";
  struct Case {
    const char* lines;
    std::string documents;
  };
  const Case cases[] = {
      {"# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
       home + "/Dokumente"},
      {"XDG_DOCUMENTS_DIR=\"/srv/papers/\"\n", "/srv/papers"},
      {"XDG_DOCUMENTS_DIR=\"relative/docs\"\n", home + "/Documents"},
      {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", home + "/Documents"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    testenv::WriteFile(list, c.lines);
    EXPECT_EQ(DefaultWorkFolder(), c.documents + "/Velmora");
  }
  fs::remove(list);
  EXPECT_EQ(DefaultWorkFolder(), home + "/Documents/Velmora");
}

TEST_F(FoldersTest, CurrentFolderStartsInTheWorkFolderAndFollowsChosenFiles) {
  const std::string work = testenv::MakeTempDir("cwork");
  ASSERT_TRUE(SetWorkFolder(work));
  ASSERT_TRUE(StartInWorkFolder());
  EXPECT_EQ(CurrentFolder(), work);

  const std::string models = testenv::MakeTempDir("models");
  fs::create_directories(models + "/Sub");
  EXPECT_TRUE(SetCurrentFolderFromFile(models + "\\Sub\\glyc.vmr"));  // a stored name with "\"
  EXPECT_EQ(CurrentFolder(), models + "/Sub");

  EXPECT_FALSE(SetCurrentFolderFromFile("bare.vmr"));
  EXPECT_FALSE(SetCurrentFolderFromFile(models + "/missing/x.vmr"));
  EXPECT_EQ(CurrentFolder(), models + "/Sub");
}

TEST_F(FoldersTest, DataFilesAreLookedUpInTheWorkFolderFirst) {
  const std::string work = testenv::MakeTempDir("dwork");
  ASSERT_TRUE(SetWorkFolder(work));
  EXPECT_EQ(ResolveDataFile("bl.vmr"), program_ + "/bl.vmr");
  testenv::WriteFile(work + "/bl.vmr", "own");
  EXPECT_EQ(ResolveDataFile("bl.vmr"), work + "/bl.vmr");
  fs::create_directories(work + "/TASK");
  testenv::WriteFile(work + "/TASK/ode.ini", "");
  EXPECT_EQ(ResolveDataFile("TASK\\ode.ini"), work + "/TASK/ode.ini");
  EXPECT_EQ(ResolveDataFile("missing.in"), program_ + "/missing.in");
  EXPECT_EQ(ResolveDataFile("/abs/my.in"), "/abs/my.in");
}

TEST(PrivateTempFolder, OnePrivateFolderPerProgramRemovedAtClose) {
  const std::string folder = PrivateTempFolder();
  EXPECT_EQ(PrivateTempFolder(), folder);
  EXPECT_EQ(folder.rfind(std::string(std::getenv("XDG_RUNTIME_DIR")) + "/velmora-", 0), 0u) << folder;
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  testenv::WriteFile(folder + "/temp.tmp", "x");
  RemovePrivateTempFolder();
  EXPECT_FALSE(fs::exists(folder));
  const std::string next = PrivateTempFolder();
  EXPECT_NE(next, folder);
  EXPECT_TRUE(fs::is_directory(next));
}

namespace {

// A process that has ended: its id is free until the system hands it out again.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

std::string MakePrivateLike(const std::string& name, const std::string& owner) {
  const std::string folder = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + name;
  fs::create_directory(folder);
  testenv::WriteFile(folder + "/model.fun.tmp", "F[1] = -k*X[1];\n");
  if (!owner.empty()) testenv::WriteFile(folder + "/owner", owner + "\n");
  return folder;
}

}  // namespace

// The folder of a killed run (its owner no longer exists) is removed at the next start; folders of
// running programs and folders without a recorded owner are left alone.
TEST(PrivateTempFolder, FoldersOfEndedRunsAreRemovedAtTheNextStart) {
  const std::string dead = MakePrivateLike("velmora-dead01", std::to_string(EndedProcess()));
  const std::string live = MakePrivateLike("velmora-live01", std::to_string(::getppid()));
  const std::string unowned = MakePrivateLike("velmora-none01", "");
  const std::string other = MakePrivateLike("another-dead01", std::to_string(EndedProcess()));
  RemovePrivateTempFolder();
  ASSERT_FALSE(PrivateTempFolder().empty());  // a start
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(live + "/model.fun.tmp"));
  EXPECT_TRUE(fs::exists(unowned + "/model.fun.tmp"));
  EXPECT_TRUE(fs::exists(other + "/model.fun.tmp"));
  EXPECT_EQ(testenv::ReadFile(PrivateTempFolder() + "/owner"), std::to_string(::getpid()) + "\n");
  for (const std::string& folder : {live, unowned, other}) fs::remove_all(folder);
}

// Without a runtime folder the private folders live in the user's own "runtime-<user>" folder under
// the temporary folder, where the look for killed runs' folders reads only ours; a link planted in
// that folder's place is passed over for the temporary folder itself.
TEST(PrivateTempFolder, WithoutARuntimeFolderTheFoldersLiveInTheUsersOwnFolder) {
  // The environment and a private folder in the test's runtime folder come back however the test
  // ends.
  struct Restore {
    std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* tmp = std::getenv("TMPDIR");
    std::string savedTmp = tmp ? tmp : "";
    ~Restore() {
      RemovePrivateTempFolder();
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      if (tmp)
        ::setenv("TMPDIR", savedTmp.c_str(), 1);
      else
        ::unsetenv("TMPDIR");
      PrivateTempFolder();
    }
  } restore;
  const std::string temp = testenv::MakeTempDir("shared-tmp");
  // Named as the program names it: the account's name, its number when the system knows no name.
  const passwd* account = ::getpwuid(::geteuid());
  const std::string own =
      temp + "/runtime-" + (account ? std::string(account->pw_name) : std::to_string(::geteuid()));
  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("TMPDIR", temp.c_str(), 1);

  fs::create_directories(own + "/velmora-dead02");
  testenv::WriteFile(own + "/velmora-dead02/owner", std::to_string(EndedProcess()) + "\n");
  RemovePrivateTempFolder();
  const std::string inOwn = PrivateTempFolder();
  EXPECT_EQ(fs::path(inOwn).parent_path(), own);
  EXPECT_FALSE(fs::exists(own + "/velmora-dead02"));
  struct stat info {};
  ASSERT_EQ(::lstat(own.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  RemovePrivateTempFolder();
  fs::remove_all(own);
  const std::string elsewhere = testenv::MakeTempDir("planted");
  fs::create_directory_symlink(elsewhere, own);
  const std::string inTemp = PrivateTempFolder();
  EXPECT_EQ(fs::path(inTemp).parent_path(), temp);
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

// A run ended by SIGTERM, SIGINT or SIGHUP removes its private folder with the model's texts, then
// ends as the signal would.
TEST(PrivateTempFolder, ACaughtSignalRemovesTheFolder) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(channel[0]);
      if (!CreatePrivateTempFolder()) ::_exit(2);
      RemovePrivateTempFolderOnSignals({SIGTERM, SIGINT, SIGHUP});
      const std::string folder = PrivateTempFolder();
      fs::create_directory(folder + "/designer");
      testenv::WriteFile(folder + "/designer/work.tmp", "x");
      testenv::WriteFile(folder + "/model.fun.tmp", "F[1] = 1;\n");
      const std::string line = folder + "\n";
      if (::write(channel[1], line.data(), line.size()) < 0) ::_exit(3);
      for (;;) ::pause();
    }
    ::close(channel[1]);
    std::string folder;
    char c;
    while (::read(channel[0], &c, 1) == 1 && c != '\n') folder += c;
    ::close(channel[0]);
    ASSERT_TRUE(fs::exists(folder + "/model.fun.tmp")) << folder;
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
    EXPECT_FALSE(fs::exists(folder));
  }
}
