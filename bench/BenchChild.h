#pragma once
// Running one measured step in a child process of its own: its output, exit status and peak
// resident memory, so that each figure stands for that step alone.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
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

}  // namespace bench
