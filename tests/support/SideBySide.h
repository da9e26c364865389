#pragma once
// Runs a piece of work in several forked processes at once, as two Korvane
// processes on one home would, for the tests of records more than one
// process writes.
#include <QList>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane::test {

// Runs `work(index)` in `count` forked processes side by side and waits for
// all of them; fails unless each ended with status 0. A child ends with
// _exit, so nothing of the test's own clean-up runs twice.
inline ::testing::AssertionResult runSideBySide(int count, const std::function<void(int)>& work)
{
    QList<pid_t> children;
    for (int index = 0; index < count; ++index) {
        const pid_t child = ::fork();
        if (child < 0)
            return ::testing::AssertionFailure() << "fork failed";
        if (child == 0) {
            work(index);
            ::_exit(0);
        }
        children.append(child);
    }
    bool allEnded = true;
    for (pid_t child : children) {
        int status = 0;
        allEnded = ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && allEnded;
    }
    if (!allEnded)
        return ::testing::AssertionFailure() << "a process ended badly";
    return ::testing::AssertionSuccess();
}

}  // namespace korvane::test
