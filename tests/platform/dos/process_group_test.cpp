#include "platform/dos/process_group.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zipnav::dos::test {
namespace {

// A child leading a group of its own; it pauses when told to stay, else ends at once.
pid_t GroupLeader(bool stay) {
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    if (stay) pause();
    _exit(0);
  }
  setpgid(pid, pid);  // also here, so the group exists whichever runs first
  return pid;
}

void Collect(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
}

TEST(ProcessGroup, AMemberThatRunsIsFound) {
  const pid_t leader = GroupLeader(true);
  ASSERT_GT(leader, 0);
  EXPECT_TRUE(GroupRuns(leader));
  kill(leader, SIGKILL);
  Collect(leader);
  EXPECT_FALSE(GroupRuns(leader));
}

// The trap: a member that has ended but is not yet collected still answers a signal.
TEST(ProcessGroup, AnEndedMemberNotYetCollectedDoesNotCount) {
  const pid_t leader = GroupLeader(false);
  ASSERT_GT(leader, 0);
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(leader), &info, WEXITED | WNOWAIT), 0);
  EXPECT_EQ(kill(-leader, 0), 0);
  EXPECT_FALSE(GroupRuns(leader));
  Collect(leader);
}

}  // namespace
}  // namespace zipnav::dos::test
