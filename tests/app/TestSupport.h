/*
 * Gives a test its own place on disk and puts the process back afterwards. StartupSandbox builds
 * the tree, then moves the environment and working directory into it through guards that restore
 * the old values when destroyed. Both are process-wide, so nested guards must end in reverse
 * order.
 */
#pragma once
// Temporary folders, environment and working directory for the start-up tests.

#include <QByteArray>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace hvtest {

namespace fs = std::filesystem;

inline std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void Spit(const fs::path& p, const std::string& s)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
}

// Sets (or unsets) an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name)
    {
        // qgetenv gives an empty array for unset and for empty variables alike; asking first lets
        // the destructor tell them apart.
        if (qEnvironmentVariableIsSet(name))
            old_ = qgetenv(name).toStdString();
        if (value)
            qputenv(name, QByteArray::fromStdString(*value));
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            qputenv(name_, QByteArray::fromStdString(*old_));
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object, as a literal does.
    const char* name_;
    std::optional<std::string> old_;
};

class ScopedCwd {
public:
    explicit ScopedCwd(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    ~ScopedCwd()
    {
        // The error code overload keeps a failed return from throwing out of the destructor.
        std::error_code ec;
        fs::current_path(old_, ec);
    }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    fs::path old_;
};

// A temporary tree with LOCALAPPDATA and the working directory inside it.
struct StartupSandbox {
    // Member order matters: each path builds on the one before, and destruction runs backwards, so
    // the working directory is left before the tree is removed.
    QTemporaryDir tmp;
    fs::path root{tmp.path().toStdString()};
    fs::path local{root / "local"};
    fs::path work{root / "plant" / "line1"};
    ScopedEnv env{"LOCALAPPDATA", (fs::create_directories(local), local.string())};
    ScopedCwd cwd{(fs::create_directories(work), work)};

    fs::path NewSettings() const { return local / "Velmar" / "Halvorsett" / "wepz" / "setting.json"; }
};

inline bool RunningAsRoot()
{
    return ::geteuid() == 0;
}

}  // namespace hvtest
