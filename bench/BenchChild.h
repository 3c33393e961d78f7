#pragma once
// Running one measured step in a child process of its own: its output, exit status and peak
// resident memory, so that each figure stands for that step alone; and running a program with
// its output to a log, under a time limit and an optional termination signal.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

struct ChildResult {
    bool ok = false;
    double seconds = 0;  // as the child measured it ("seconds=" in its output)
    long peakKiB = 0;
    std::string output;
};

inline ChildResult RunChild(const std::vector<std::string>& args)
{
    ChildResult result;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return result;
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buf, sizeof buf)) > 0)
        result.output.append(buf, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return result;
    result.peakKiB = usage.ru_maxrss;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const char* t = std::strstr(result.output.c_str(), "seconds=");
    if (t)
        result.seconds = std::strtod(t + 8, nullptr);  // our own output, "C" numbers
    return result;
}

// The running program, for running a step of it as a child.
inline std::string SelfPath()
{
    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0)
        return std::string();
    self[len] = '\0';
    return self;
}

inline void PrintRun(const char* label, const ChildResult& r)
{
    std::printf("  %-22s %8.3f s  peak %7.1f MiB   %s", label, r.seconds, r.peakKiB / 1024.0,
                r.output.c_str());
    if (r.output.empty() || r.output.back() != '\n')
        std::printf("\n");
}

// How a program run with a time limit ended.
struct LoggedRun {
    int exitCode = -1;  // 128 + the signal for a run a signal ended; -1 when it did not start
    double wall = 0;
    double cpu = 0;
    double peakMiB = 0;
    double afterTerm = -1;  // seconds from the SIGTERM to the end
    bool killed = false;  // still running at the limit
};

inline double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Runs args[0] with its output and errors written to `log`: sent SIGTERM once `termAfter` seconds
// have passed and SIGKILL at `limit` (either 0 for never), its end looked for every `poll`.
inline LoggedRun RunLoggedChild(const std::vector<std::string>& args, const std::string& log,
                                double termAfter, double limit, std::chrono::milliseconds poll)
{
    LoggedRun outcome;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return outcome;
    int status = 0;
    rusage usage{};
    Clock::time_point termAt{};
    bool termed = false;
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (done < 0)
            return outcome;
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (termAfter > 0 && !termed && elapsed >= termAfter) {
            kill(pid, SIGTERM);
            termAt = Clock::now();
            termed = true;
        }
        if (limit > 0 && !outcome.killed && elapsed >= limit) {
            kill(pid, SIGKILL);
            outcome.killed = true;
        }
        std::this_thread::sleep_for(poll);
    }
    const auto end = Clock::now();
    outcome.wall = std::chrono::duration<double>(end - start).count();
    outcome.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    outcome.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (termed)
        outcome.afterTerm = std::chrono::duration<double>(end - termAt).count();
    return outcome;
}

}  // namespace bench
