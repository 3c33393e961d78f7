#pragma once
// A scratch plant for running the program itself as a child: a copy of the program (whose tmp/
// then holds the run bundles), the sample masterdata where the program finds it from the working
// folder, and a home of its own; the calling process works in that folder, headless.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace bench {

struct ProgramScratch {
    std::filesystem::path programCopy;  // scratch/program/halvorsett
    std::filesystem::path work;  // scratch/plant/line1, the working folder
};

// False, with the reason on stderr, when the folder cannot be set up.
inline bool MakeProgramScratch(const std::filesystem::path& program, const std::filesystem::path& scratch,
                               const std::filesystem::path& sourceDir, ProgramScratch& out)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::remove_all(scratch, error);
    out.programCopy = scratch / "program" / "halvorsett";
    out.work = scratch / "plant" / "line1";
    fs::create_directories(out.programCopy.parent_path(), error);
    fs::create_directories(out.work, error);
    fs::create_directories(scratch / "plant" / "data" / "wepz", error);
    fs::create_directories(scratch / "home", error);
    if (!fs::copy_file(program, out.programCopy, error)
        || !fs::copy_file(sourceDir / "data" / "wepz" / "masterdata.xlsx",
                          scratch / "plant" / "data" / "wepz" / "masterdata.xlsx", error)) {
        std::fprintf(stderr, "cannot set up %s: %s\n", scratch.c_str(), error.message().c_str());
        return false;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("HOME", (scratch / "home").c_str(), 1);
    setenv("LOCALAPPDATA", (scratch / "local").c_str(), 1);
    fs::current_path(out.work, error);
    return !error;
}

}  // namespace bench
