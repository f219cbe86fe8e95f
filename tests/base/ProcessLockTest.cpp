/*
 * Tries a lock on a file in three situations: a second taker while it is held, a holder killed in
 * another process, and a path that cannot be made. The file carries the taker's process number and
 * a newline, and a refused taker reports the holder's number. The killed holder is a forked child
 * that tells its parent through a pipe when its attempt is over.
 */
#include "base/ProcessLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/cardlist/TempDir.h"

namespace {

// One holder at a time: another taker is told who holds it, and takes it once the
// holder is gone, also when it was killed outright. The directories missing before
// the file are made.
TEST(ProcessLockTest, OneHolderAtATimeUntilItEnds) {
    TempDir dir;
    const std::string path = dir.File("runtime/lumochron/run.lock");
    {
        ProcessLock held;
        ASSERT_EQ(held.Take(path), ProcessLock::Outcome::Taken) << held.Error();
        EXPECT_EQ(ReadBytes(path), std::to_string(getpid()) + "\n");
        // A second object in the same process is refused too, so the holder it names is this
        // process.
        ProcessLock other;
        EXPECT_EQ(other.Take(path), ProcessLock::Outcome::HeldByAnother);
        EXPECT_EQ(other.Holder(), getpid());
    }
    ProcessLock after;
    EXPECT_EQ(after.Take(path), ProcessLock::Outcome::Taken);
}

TEST(ProcessLockTest, AKilledHolderLetsGo) {
    TempDir dir;
    const std::string path = dir.File("run.lock");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ProcessLock lock;
        const char taken = lock.Take(path) == ProcessLock::Outcome::Taken ? 'y' : 'n';
        // Written only after Take has returned, so the parent's read waits until the attempt is
        // settled.
        [[maybe_unused]] const ssize_t told = write(ready[1], &taken, 1);
        pause();
        _exit(0);
    }
    char taken = 0;
    ASSERT_EQ(read(ready[0], &taken, 1), 1);
    close(ready[0]);
    close(ready[1]);
    ASSERT_EQ(taken, 'y');
    ProcessLock refused;
    EXPECT_EQ(refused.Take(path), ProcessLock::Outcome::HeldByAnother);
    EXPECT_EQ(refused.Holder(), holder);

    kill(holder, SIGKILL);
    // kill returns before the child has ended; waiting for it here keeps the next Take from racing
    // its exit.
    waitpid(holder, nullptr, 0);
    ProcessLock after;
    EXPECT_EQ(after.Take(path), ProcessLock::Outcome::Taken);
    EXPECT_EQ(ReadBytes(path), std::to_string(getpid()) + "\n");
}

TEST(ProcessLockTest, AFileThatCannotBeMadeIsSaid) {
    TempDir dir;
    // A plain file stands where a directory is needed; the error still names the whole lock path.
    WriteBytes(dir.File("plain"), "");
    const std::string path = dir.File("plain/run.lock");
    ProcessLock lock;
    EXPECT_EQ(lock.Take(path), ProcessLock::Outcome::Failed);
    EXPECT_EQ(lock.Error(), path + ": Not a directory");
}

}  // namespace
