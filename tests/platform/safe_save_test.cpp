// The one save routine behind every file the programs write: only a regular file is replaced, a
// pipe never blocks it, a link is not written through, a full disk keeps the older file, and two
// saves of one name each end with their own complete file or say that another save replaced it.
#include "platform/safe_save.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/folders.h"
#include "services/process_state.h"
#include "support/save_targets.h"
#include "support/test_environment.h"

namespace fs = std::filesystem;

namespace {

class SafeSaveTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProcessState(); }
  std::string folder = testenv::MakeTempDir("safesave");
};

// The ways a file is written: whole, streamed through the stream, copied from another file, and
// appended point by point.
enum class Way { Bytes, Stream, Copy, Append };

bool saveBy(Way way, const std::string& folder, const std::string& target, const std::string& text,
            std::string* error) {
  switch (way) {
    case Way::Bytes:
      return SafeSaveBytes(target, text, error);
    case Way::Stream: {
      SafeSave save(target);
      if (save.open()) std::fputs(text.c_str(), save.stream());
      const bool ok = save.commit();
      if (!ok) *error = save.error();
      return ok;
    }
    case Way::Copy: {
      const std::string source = folder + "/copy-source";
      testenv::WriteFile(source, text);
      return SafeSaveCopy(source, target, error);
    }
    case Way::Append:
      return AppendToRegularFile(target, text, error);
  }
  return false;
}

constexpr Way kWays[] = {Way::Bytes, Way::Stream, Way::Copy, Way::Append};

// A pipe without a reader, a device and a link to a pipe are refused at once and stay; a link to a
// regular file is replaced by the saved file and the file it named keeps its bytes (the model
// file's save does the same), while an append never follows it.
TEST_F(SafeSaveTest, OnlyARegularFileIsReplaced) {
  // The private folder's work files are written without the sync, and refuse the same targets.
  for (const std::string& where : {folder, PrivateTempFolder()}) {
    SCOPED_TRACE(where);
    const std::string fifo = where + "/pipe", device = where + "/full", linkToFifo = where + "/to-pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(fifo.c_str(), linkToFifo.c_str()), 0);
    const bool haveDevice = testenv::MakeFullDevice(device);
    for (Way way : kWays) {
      SCOPED_TRACE(static_cast<int>(way));
      for (const std::string& target : {fifo, linkToFifo, device}) {
        if (target == device && !haveDevice) continue;  // device nodes need the right to make them
        SCOPED_TRACE(target);
        std::string error;
        EXPECT_FALSE(saveBy(way, folder, target, "text\n", &error));
        EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
        EXPECT_TRUE(target == device ? testenv::IsCharDevice(device) : testenv::IsFifo(fifo));
      }
      EXPECT_EQ(testenv::LeftTemporaryFiles(where), 0);
    }
    struct stat info;
    ASSERT_EQ(::lstat(linkToFifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    const std::string work = where + "/work.txt";
    EXPECT_TRUE(SafeSaveBytes(work, "work\n"));
    EXPECT_EQ(testenv::ReadFile(work), "work\n");
    EXPECT_EQ(testenv::LeftTemporaryFiles(where), 0);
    if (where != folder)
      for (const std::string& made : {fifo, linkToFifo, device, work}) fs::remove(made);
  }

  for (Way way : {Way::Bytes, Way::Stream, Way::Copy}) {
    SCOPED_TRACE(static_cast<int>(way));
    const std::string named = folder + "/named", link = folder + "/link";
    testenv::WriteFile(named, "the named file\n");
    fs::remove(link);
    ASSERT_EQ(::symlink(named.c_str(), link.c_str()), 0);
    std::string error;
    EXPECT_TRUE(saveBy(way, folder, link, "saved\n", &error)) << error;
    EXPECT_EQ(testenv::ReadFile(link), "saved\n");
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(testenv::ReadFile(named), "the named file\n");
  }
  const std::string named = folder + "/named", link = folder + "/append-link";
  ASSERT_EQ(::symlink(named.c_str(), link.c_str()), 0);
  std::string error;
  EXPECT_FALSE(AppendToRegularFile(link, "more\n", &error));
  EXPECT_EQ(testenv::ReadFile(named), "the named file\n");
}

// An empty work file in the private folder ends as a save of it would leave it: made, or emptied
// in place of what it held; a link at its name is replaced, not followed; a pipe is refused without
// being opened; no temporary file is left.
TEST_F(SafeSaveTest, AnEmptyPrivateFileEndsAsASaveLeavesIt) {
  const std::string where = PrivateTempFolder();
  const std::string fresh = where + "/fresh.tmp", full = where + "/full.tmp", link = where + "/link.tmp";
  const std::string fifo = where + "/pipe.tmp", named = folder + "/named";
  testenv::WriteFile(full, "old text\n");
  testenv::WriteFile(named, "the named file\n");
  ASSERT_EQ(::symlink(named.c_str(), link.c_str()), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& target : {fresh, full, link}) {
    SCOPED_TRACE(target);
    std::string error;
    EXPECT_TRUE(SafeSaveBytes(target, "", &error)) << error;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    EXPECT_EQ(testenv::ReadFile(target), "");
  }
  EXPECT_EQ(testenv::ReadFile(named), "the named file\n");
  std::string error;
  EXPECT_FALSE(SafeSaveBytes(fifo, "", &error));
  EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
  EXPECT_TRUE(testenv::IsFifo(fifo));
  EXPECT_EQ(testenv::LeftTemporaryFiles(where), 0);
  for (const std::string& made : {fresh, full, link, fifo}) fs::remove(made);
}

// A save keeps the permissions of the file it replaces; a new file gets the usual ones.
TEST_F(SafeSaveTest, AReplacedFileKeepsItsPermissions) {
  const std::string target = folder + "/private";
  testenv::WriteFile(target, "old\n");
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  ASSERT_TRUE(SafeSaveBytes(target, "new\n"));
  struct stat info;
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(testenv::ReadFile(target), "new\n");
}

// On a full disk every way of writing fails and says so; the older file keeps every byte (an append
// only adds to it) and no temporary file is left.
TEST_F(SafeSaveTest, AFullDiskKeepsTheOlderFile) {
  testenv::SmallDisk disk(folder);
  if (!disk.mounted()) GTEST_SKIP() << "a small disk cannot be mounted here";
  const std::string target = disk.folder() + "/old.txt";
  const std::string old = "the older file\n";
  testenv::WriteFile(target, old);
  disk.fill();
  const std::string text(20000, 'x');
  for (Way way : kWays) {
    SCOPED_TRACE(static_cast<int>(way));
    std::string error;
    EXPECT_FALSE(saveBy(way, folder, target, text, &error));
    EXPECT_FALSE(error.empty());
    if (way == Way::Append)
      EXPECT_EQ(testenv::ReadFile(target).rfind(old, 0), 0u);
    else
      EXPECT_EQ(testenv::ReadFile(target), old);
    EXPECT_EQ(testenv::LeftTemporaryFiles(disk.folder()), 0);
  }
}

// Two threads save one name 200 times each: every save either succeeds or says that another save
// replaced the file, and the file always ends as one complete text of one of them.
TEST_F(SafeSaveTest, ConcurrentSavesEndCompleteOrSaySo) {
  const std::string target = folder + "/shared.txt";
  const std::string texts[2] = {std::string(30000, 'a') + "\n", std::string(20000, 'b') + "\n"};
  std::atomic<int> wrongMessages{0};
  auto saver = [&](int who) {
    for (int i = 0; i < 200; ++i) {
      std::string error;
      if (!SafeSaveBytes(target, texts[who], &error) &&
          error.find("replaced by another save") == std::string::npos)
        ++wrongMessages;
    }
  };
  std::thread first(saver, 0), second(saver, 1);
  first.join();
  second.join();
  EXPECT_EQ(wrongMessages, 0);
  const std::string result = testenv::ReadFile(target);
  EXPECT_TRUE(result == texts[0] || result == texts[1]) << result.size();
  EXPECT_EQ(testenv::LeftTemporaryFiles(folder), 0);
}

// A save that ended with its program (SIGKILL: nothing could remove its temporary file) leaves no
// file for the user once that target is saved again; a save in progress keeps its temporary file,
// and so do other targets'.
TEST_F(SafeSaveTest, TheNextSaveRemovesATemporaryFileItsEndedProgramLeft) {
  const std::string target = folder + "/model.vmr", other = folder + "/model.vmr.bak";
  // A child process begins a save of name, writes part of it and is killed.
  const auto leaveTemporary = [&](const std::string& name) {
    const pid_t child = ::fork();
    if (child == 0) {
      SafeSave save(name);
      if (save.open()) save.write(std::string(100000, 'x'));
      std::fflush(save.stream());
      ::raise(SIGKILL);
      ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
  };
  testenv::WriteFile(target, "old\n");
  leaveTemporary(target);
  leaveTemporary(other);
  ASSERT_EQ(testenv::LeftTemporaryFiles(folder), 2);
  SafeSave inProgress(target);
  ASSERT_TRUE(inProgress.open());
  // Every file as of a minute ago: a file made a moment ago may belong to a save that has yet to
  // lock it, so only older ones are taken for stale.
  for (const auto& entry : fs::directory_iterator(folder)) {
    const timespec earlier[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, entry.path().c_str(), earlier, AT_SYMLINK_NOFOLLOW), 0);
  }
  ASSERT_TRUE(SafeSaveBytes(target, "new\n"));
  EXPECT_EQ(testenv::ReadFile(target), "new\n");
  // Left: the other target's temporary file and the save in progress.
  EXPECT_EQ(testenv::LeftTemporaryFiles(folder), 2);
  EXPECT_TRUE(fs::exists(inProgress.temporaryPath()));
  inProgress.discard();
  ASSERT_TRUE(SafeSaveBytes(other, "other\n"));
  EXPECT_EQ(testenv::LeftTemporaryFiles(folder), 0);

  // A save in another folder right after reads that folder: its ended save is found there too.
  const std::string second = testenv::MakeTempDir("safesave-second");
  leaveTemporary(second + "/model.vmr");
  for (const auto& entry : fs::directory_iterator(second)) {
    const timespec earlier[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, entry.path().c_str(), earlier, AT_SYMLINK_NOFOLLOW), 0);
  }
  ASSERT_TRUE(SafeSaveBytes(target, "newer\n"));
  ASSERT_TRUE(SafeSaveBytes(second + "/model.vmr", "second\n"));
  EXPECT_EQ(testenv::LeftTemporaryFiles(second), 0);
}

// Work files are made in the private folder under names of their own, never through a link
// planted at the name.
TEST_F(SafeSaveTest, WorkFilesAreUniqueAndPrivate) {
  std::string first, second;
  FILE* a = CreatePrivateWorkFile("TEMPFILE.", "", first);
  FILE* b = CreatePrivateWorkFile("TEMPFILE.", "", second);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(FolderOfPath(first), PrivateTempFolder());
  EXPECT_TRUE(FinishWritingFile(a));
  EXPECT_TRUE(FinishWritingFile(b));
  fs::remove(first);
  fs::remove(second);

  const std::string victim = folder + "/victim", planted = folder + "/planted";
  testenv::WriteFile(victim, "keep\n");
  ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
  EXPECT_EQ(CreateFileForWriting(planted), nullptr);
  EXPECT_EQ(testenv::ReadFile(victim), "keep\n");
}

// Every signal whose default action ends the program removes the saves' temporary files and the
// private folder, then ends the program as that signal; a signal the program ignores stays ignored.
TEST_F(SafeSaveTest, AnEndingSignalRemovesTheSavesInProgress) {
  const std::string target = folder + "/points.txt";
  for (int signal : {SIGUSR1, SIGALRM, SIGPIPE, SIGXFSZ, SIGPWR, SIGSYS, SIGRTMAX}) {
    SCOPED_TRACE(signal);
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(channel[0]);
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      std::signal(SIGUSR2, SIG_IGN);
      if (!CreatePrivateTempFolder()) ::_exit(2);
      RemoveTemporariesOnEndingSignals();
      testenv::WriteFile(PrivateTempFolder() + "/model.fun.tmp", "F[1] = 1;\n");
      SafeSave save(target);
      if (!save.open() || !save.write(std::string(100000, 'x')) || std::fflush(save.stream()) != 0)
        ::_exit(3);
      const std::string line = save.temporaryPath() + "\n" + PrivateTempFolder() + "\n";
      if (::write(channel[1], line.data(), line.size()) < 0) ::_exit(3);
      for (;;) ::pause();
    }
    ::close(channel[1]);
    std::string temporary, privateFolder;
    char c;
    while (::read(channel[0], &c, 1) == 1 && c != '\n') temporary += c;
    while (::read(channel[0], &c, 1) == 1 && c != '\n') privateFolder += c;
    ::close(channel[0]);
    ASSERT_TRUE(fs::exists(temporary)) << temporary;
    ASSERT_TRUE(fs::exists(privateFolder + "/model.fun.tmp")) << privateFolder;
    ::kill(child, SIGUSR2);  // ignored: the save goes on
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_FALSE(fs::exists(privateFolder));
    EXPECT_FALSE(fs::exists(target));
  }
}

// A forked child shares its parent's table of saves in progress: a signal that ends the child removes
// none of the parent's temporary files, whose save goes on.
TEST_F(SafeSaveTest, AForkedChildsEndingSignalLeavesItsParentsSaves) {
  const std::string target = folder + "/points.txt";
  SafeSave save(target);
  ASSERT_TRUE(save.open());
  ASSERT_TRUE(save.write("parent\n"));
  for (int signal : {SIGTERM, SIGUSR1}) {
    SCOPED_TRACE(signal);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      std::signal(signal, SIG_DFL);
      RemoveTemporariesOnEndingSignals();
      ::raise(signal);
      ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_TRUE(fs::exists(save.temporaryPath())) << save.temporaryPath();
  }
  ASSERT_TRUE(save.commit()) << save.error();
  EXPECT_EQ(testenv::ReadFile(target), "parent\n");
  EXPECT_EQ(testenv::LeftTemporaryFiles(folder), 0);
}

}  // namespace

namespace {

class RewriteUserFileTest : public SafeSaveTest {
 protected:
  static constexpr char kOld[] = "<old text/>\n";
  static constexpr char kNew[] = "<a new and longer text/>\n";

  static struct stat statusOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
  }
  // Runs rewrite as the unprivileged user that owns the files when the test runs as root (in a child,
  // which drops root for good), else as the test's own user; gives back the outcome and the reason.
  std::pair<int, std::string> asUser(const std::function<UserFileRewrite()>& rewrite) {
    if (::geteuid() != 0) {
      const UserFileRewrite r = rewrite();
      return {r.outcome, r.reason};
    }
    int channel[2];
    EXPECT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(channel[0]);
      if (::setgid(kUser) != 0 || ::setuid(kUser) != 0) ::_exit(99);
      const UserFileRewrite r = rewrite();
      if (::write(channel[1], r.reason.data(), r.reason.size()) < 0) ::_exit(98);
      ::_exit(r.outcome);
    }
    ::close(channel[1]);
    std::string reason;
    char buffer[256];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
      reason.append(buffer, std::size_t(n));
    ::close(channel[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    return {WEXITSTATUS(status), reason};
  }
  // Files the unprivileged user owns, in a folder that user can reach.
  void giveToUser(const std::string& path) {
    if (::geteuid() == 0) ASSERT_EQ(::chown(path.c_str(), kUser, kUser), 0) << path;
  }
  void SetUp() override {
    SafeSaveTest::SetUp();
    // The test's folders are the test user's alone; the unprivileged user must reach into them.
    for (fs::path p = folder; p.has_parent_path() && p != p.parent_path() && p.string() != "/tmp";
         p = p.parent_path())
      ::chmod(p.c_str(), 0711);
  }
  static constexpr uid_t kUser = 65534;
};

// What a user gave the file stays: a mode that grants no write (also to root), a file or folder the
// user may not write leave the file as it was, named with the reason; a link stays a link and the
// file it names is written with its mode and owner; a file of two names is written in place.
TEST_F(RewriteUserFileTest, KeepsTheModeTheOwnerAndTheLinks) {
  // The mode: refused for every user, root included.
  const std::string locked = folder + "/locked.xml";
  testenv::WriteFile(locked, kOld);
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  UserFileRewrite r = RewriteUserFile(locked, kOld, kNew);
  EXPECT_EQ(r.outcome, UserFileRewrite::NotWritten);
  EXPECT_EQ(r.reason, "its mode 0444 grants no write permission");
  EXPECT_EQ(testenv::ReadFile(locked), kOld);

  // A file and a folder the user may not write (the mode grants others the write).
  const std::string mine = folder + "/mine", unwritable = folder + "/unwritable.xml";
  ASSERT_TRUE(fs::create_directory(mine));
  const std::string inFolder = mine + "/diagram.xml";
  for (const std::string& f : {unwritable, inFolder}) {
    testenv::WriteFile(f, kOld);
    giveToUser(f);
  }
  ASSERT_EQ(::chmod(unwritable.c_str(), 0466), 0);
  // A file of two names in that folder is written in place, which needs no room in the folder.
  const std::string linkedHere = mine + "/linked.xml", otherName = mine + "/other.xml";
  testenv::WriteFile(linkedHere, kOld);
  giveToUser(linkedHere);
  ASSERT_EQ(::link(linkedHere.c_str(), otherName.c_str()), 0);
  giveToUser(mine);
  ASSERT_EQ(::chmod(mine.c_str(), 0555), 0);
  const auto [outcome, reason] = asUser([&] { return RewriteUserFile(unwritable, kOld, kNew); });
  EXPECT_EQ(outcome, UserFileRewrite::NotWritten);
  EXPECT_EQ(reason, "it cannot be written: Permission denied");
  const auto [folderOutcome, folderReason] = asUser([&] { return RewriteUserFile(inFolder, kOld, kNew); });
  EXPECT_EQ(folderOutcome, UserFileRewrite::NotWritten);
  EXPECT_EQ(folderReason, "its folder " + mine + " cannot be written: Permission denied");
  for (const std::string& f : {unwritable, inFolder}) EXPECT_EQ(testenv::ReadFile(f), kOld) << f;
  const auto [linkedOutcome, linkedReason] = asUser([&] { return RewriteUserFile(linkedHere, kOld, kNew); });
  EXPECT_EQ(linkedOutcome, UserFileRewrite::Written) << linkedReason;
  EXPECT_EQ(testenv::ReadFile(otherName), kNew);
  ASSERT_EQ(::chmod(mine.c_str(), 0755), 0);

  // A link: it stays, and the file it names keeps its mode and owner.
  const std::string named = mine + "/named.xml", link = folder + "/link.xml";
  testenv::WriteFile(named, kOld);
  ASSERT_EQ(::chmod(named.c_str(), 0640), 0);
  giveToUser(named);
  ASSERT_EQ(::symlink("mine/named.xml", link.c_str()), 0);
  const struct stat before = statusOf(named);
  r = RewriteUserFile(link, kOld, kNew);
  EXPECT_EQ(r.outcome, UserFileRewrite::Written) << r.reason;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(testenv::ReadFile(named), kNew);
  const struct stat after = statusOf(named);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(testenv::LeftTemporaryFiles(mine), 0);

  // Two names: written in place, both hold the new text; one that changed since it was read is not
  // written.
  const std::string first = folder + "/first.xml", second = folder + "/second.xml";
  testenv::WriteFile(first, kOld);
  ASSERT_EQ(::link(first.c_str(), second.c_str()), 0);
  r = RewriteUserFile(second, kOld, kNew);
  EXPECT_EQ(r.outcome, UserFileRewrite::Written) << r.reason;
  EXPECT_EQ(testenv::ReadFile(first), kNew);
  EXPECT_EQ(statusOf(first).st_ino, statusOf(second).st_ino);
  r = RewriteUserFile(first, kOld, "<third/>\n");
  EXPECT_EQ(r.outcome, UserFileRewrite::NotWritten);
  EXPECT_EQ(r.reason, "it changed since it was read");
  EXPECT_EQ(testenv::ReadFile(second), kNew);
  // A shorter text leaves nothing of the longer one behind.
  r = RewriteUserFile(first, kNew, kOld);
  EXPECT_EQ(r.outcome, UserFileRewrite::Written) << r.reason;
  EXPECT_EQ(testenv::ReadFile(second), kOld);
}

// A user who may not give the new file the old one's group has the file written in place, which
// keeps its owner and group.
TEST_F(RewriteUserFileTest, AGroupTheUserCannotGiveIsKeptByWritingInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another group needs root to make";
  const std::string shared = folder + "/shared.xml";
  testenv::WriteFile(shared, kOld);
  ASSERT_EQ(::chown(shared.c_str(), kUser, 0), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 0664), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  const struct stat before = statusOf(shared);
  const auto [outcome, reason] = asUser([&] { return RewriteUserFile(shared, kOld, kNew); });
  EXPECT_EQ(outcome, UserFileRewrite::Written) << reason;
  const struct stat after = statusOf(shared);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_gid, 0u);
  EXPECT_EQ(testenv::ReadFile(shared), kNew);
  EXPECT_EQ(testenv::LeftTemporaryFiles(folder), 0);
}

// A file of two names on a full disk is not written: the longer text finds no room before any byte
// changes, and the file keeps every byte.
TEST_F(RewriteUserFileTest, ALinkedFileOnAFullDiskKeepsEveryByte) {
  testenv::SmallDisk disk(folder);
  if (!disk.mounted()) GTEST_SKIP() << "a small disk cannot be mounted here";
  const std::string first = disk.folder() + "/first.xml", second = disk.folder() + "/second.xml";
  testenv::WriteFile(first, kOld);
  ASSERT_EQ(::link(first.c_str(), second.c_str()), 0);
  disk.fill();
  const std::string longer(64 * 1024, 'x');
  const UserFileRewrite r = RewriteUserFile(first, kOld, longer);
  EXPECT_EQ(r.outcome, UserFileRewrite::NotWritten);
  EXPECT_EQ(r.reason, "there is no room for its new text: No space left on device");
  EXPECT_EQ(testenv::ReadFile(second), kOld);
}

}  // namespace
