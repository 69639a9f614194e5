#pragma once
// Runs a step in a forked child under caps: address space at most `megabytes`
// more than the process had mapped when it forked, and `cpuSeconds` of processor
// time. Tells how the child ended.
#include "system/error.h"

#include <QString>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <new>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace MemoryCap {

struct Outcome {
    bool finished = false; // the step returned or threw an Error
    int error = 0;         // the Error's number, 0 when it returned
    QString how;           // "decoded", "error 321: its text", "killed by signal 9", ...
};

inline long MappedBytes() {
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    return pages * sysconf(_SC_PAGESIZE);
}

inline Outcome Run(const std::function<void()>& step, int megabytes, int cpuSeconds) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return {false, 0, QStringLiteral("no pipe")};
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipefd[0]);
        const rlim_t cap = rlim_t(MappedBytes()) + rlim_t(megabytes) * 1024 * 1024;
        const rlimit memory{cap, cap}, cpu{rlim_t(cpuSeconds), rlim_t(cpuSeconds)};
        setrlimit(RLIMIT_AS, &memory);
        setrlimit(RLIMIT_CPU, &cpu);
        alarm(unsigned(cpuSeconds) * 4); // a child that waits instead of working ends too
        int result = -1; // -1 out of memory
        char text[512] = {};
        try {
            step();
            result = 0;
        } catch (const Error& e) {
            result = e.number();
            std::snprintf(text, sizeof text, "%s", e.text().toUtf8().constData());
        } catch (const std::bad_alloc&) {
            result = -1;
        }
        (void)!write(pipefd[1], &result, sizeof result);
        (void)!write(pipefd[1], text, sizeof text);
        _exit(0);
    }
    close(pipefd[1]);
    int result = 0, status = 0;
    char text[512] = {};
    const bool told = read(pipefd[0], &result, sizeof result) == sizeof result &&
                      read(pipefd[0], text, sizeof text) == sizeof text;
    close(pipefd[0]);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Outcome o;
    if (WIFSIGNALED(status)) {
        o.how = QStringLiteral("killed by signal %1").arg(WTERMSIG(status));
    } else if (!told || result == -1) {
        o.how = QStringLiteral("out of memory");
    } else {
        o.finished = true;
        o.error = result;
        o.how = result ? QStringLiteral("error %1: %2").arg(result).arg(QString::fromUtf8(text))
                       : QStringLiteral("decoded");
    }
    return o;
}

} // namespace MemoryCap
