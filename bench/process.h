// Starting a program as a whole process and waiting for it, as a script or a user does:
// the benchmarks that time commands and the program's start-up use it on both sides.
#pragma once

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace bench {

// How a run may go beyond the plain wait.
struct RunLimits {
    int seconds = 0;          // a run still going after this is killed (0: no limit)
    bool quietErrors = false; // standard error to /dev/null too
    bool* hung = nullptr;     // set when the run was killed at the limit
};

// Starts the program with its arguments, standard output to /dev/null, and waits for
// it; true when it exited with status 0.
inline bool Run(const std::vector<std::string>& argv, const RunLimits& limits = {}) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (limits.quietErrors) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    if (limits.seconds <= 0) {
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            if (limits.hung) *limits.hung = true;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace bench
