// The text console's key wait on a real terminal (a pseudo-terminal): the
// terminal gets its echo and line mode back however the wait ends, by a key
// or by any signal that ends the program.
#include "platform/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

bool InOwnMode(int tty) {
    struct termios mode;
    return tcgetattr(tty, &mode) == 0 && (mode.c_lflag & ECHO) != 0 && (mode.c_lflag & ICANON) != 0;
}

TEST(Console, TerminalModeIsRestoredHoweverTheKeyWaitEnds) {
    const struct {
        const char* what;
        const char* typed;  // written to the terminal, else the signal is sent
        bool by_signal;
        int result;  // exit status, or the signal that ended it
    } cases[] = {
        {"a key", "k", false, 'k'},
        {"Ctrl+C", "\x03", true, SIGINT},
        {"SIGTERM", nullptr, true, SIGTERM},
        {"SIGHUP", nullptr, true, SIGHUP},
        {"SIGUSR1", nullptr, true, SIGUSR1},
        {"SIGALRM", nullptr, true, SIGALRM},
        {"SIGPIPE", nullptr, true, SIGPIPE},
        {"SIGXCPU", nullptr, true, SIGXCPU},
        {"a real-time signal", nullptr, true, SIGRTMIN + 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        const std::string slave_name = ptsname(master);
        const pid_t child = fork();
        if (child == 0) {
            // The terminal becomes the child's own, so Ctrl+C reaches it.
            setsid();
            const int tty = open(slave_name.c_str(), O_RDWR);
            if (tty < 0 || dup2(tty, STDIN_FILENO) < 0) {
                _exit(100);
            }
            _exit(platform::read_console_byte());
        }
        const int tty = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(tty, 0);
        // Wait (5 s at most) for the raw mode of the key wait.
        for (int i = 0; i < 500 && InOwnMode(tty); i++) {
            usleep(10000);
        }
        EXPECT_FALSE(InOwnMode(tty));
        if (c.typed != nullptr) {
            ASSERT_EQ(write(master, c.typed, 1), 1);
        } else {
            kill(child, c.result);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (c.by_signal) {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), c.result);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), c.result);
        }
        EXPECT_TRUE(InOwnMode(tty));
        close(tty);
        close(master);
    }
}

}  // namespace
