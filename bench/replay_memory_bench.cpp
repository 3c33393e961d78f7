// Peak memory of the program replaying large files, each run in a child of its own: a file of one
// 100 MB line, one of 250 MB in lines of a few kB, and one of 300 MB past the replay limit, against a
// replay without steps; and long replays of New and Close pairs (100, 200 and 400), whose memory and
// time per step must stay flat. Prints each run's exit code, wall time and peak resident memory, and
// whether the bundle holds a copy of the file.
//
//   replay_memory_bench [--program <halvorsett>] [--folder <scratch folder>]

#include "BenchChild.h"
#include "ProgramScratch.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMB = 1000 * 1000;

// Note records: parsed and skipped by type, so the run measures the reading, not the steps.
void WriteNotes(const fs::path& path, std::uint64_t bytes, std::size_t lineBytes)
{
    std::ofstream out(path, std::ios::binary);
    std::uint64_t written = 0;
    for (int step = 1; written < bytes; ++step) {
        std::string line = "{\"stepId\":" + std::to_string(step) + ",\"type\":\"Note\",\"pad\":\"";
        const std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(lineBytes, bytes - written));
        line.append(size > line.size() + 3 ? size - line.size() - 3 : 1, 'x');
        line += "\"}\n";
        out << line;
        written += line.size();
    }
}

// `pairs` New and Close steps, each New opening page 2 again.
void WriteNewClosePairs(const fs::path& path, int pairs)
{
    std::ofstream out(path, std::ios::binary);
    for (int pair = 0; pair < pairs; ++pair) {
        const std::string id = std::to_string(pair + 2);
        out << "{\"stepId\":" << 2 * pair + 1
            << ",\"type\":\"UiOp\",\"op\":\"NewLayout\",\"args\":{\"layoutId\":" << id << "}}\n";
        out << "{\"stepId\":" << 2 * pair + 2
            << ",\"type\":\"UiOp\",\"op\":\"CloseLayout\",\"args\":{\"layoutId\":" << id << "}}\n";
    }
}

struct Run {
    const char* label;
    fs::path file;
};

}  // namespace

int main(int argc, char** argv)
{
    fs::path program = fs::path(bench::SelfPath()).parent_path().parent_path() / "app" / "halvorsett";
    fs::path scratch = fs::temp_directory_path() / "hv_replay_memory_bench";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--program")
            program = argv[i + 1];
        else if (key == "--folder")
            scratch = argv[i + 1];
    }
    bench::ProgramScratch plant;
    if (!bench::MakeProgramScratch(program, scratch, HV_SOURCE_DIR, plant))
        return 1;
    const fs::path& programCopy = plant.programCopy;  // its tmp holds the bundles
    const fs::path& work = plant.work;
    std::error_code error;

    // A child's peak may count the memory this process held when it started the child: the long replays
    // run before the large files are made.
    const std::vector<Run> small = {
        {"no steps", work / "empty.jsonl"},
        {"100 New + Close", work / "pairs_100.jsonl"},
        {"200 New + Close", work / "pairs_200.jsonl"},
        {"400 New + Close", work / "pairs_400.jsonl"},
    };
    std::ofstream(small[0].file) << "# no steps\n";
    WriteNewClosePairs(small[1].file, 100);
    WriteNewClosePairs(small[2].file, 200);
    WriteNewClosePairs(small[3].file, 400);
    const std::vector<Run> large = {
        {"one 100 MB line", work / "one_line.jsonl"},
        {"250 MB in 2 kB lines", work / "many_lines.jsonl"},
        {"300 MB, refused", work / "too_large.jsonl"},
    };
    const auto runAll = [&](const std::vector<Run>& runs) {
        for (const Run& run : runs) {
            const auto start = std::chrono::steady_clock::now();
            const bench::ChildResult r = bench::RunChild(
                {programCopy.string(), "--replay", run.file.filename().string(), "--replay-exit"});
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            bool copied = false;
            for (const fs::directory_entry& bundle :
                 fs::directory_iterator(programCopy.parent_path() / "tmp"))
                copied = copied || fs::exists(bundle.path() / "inputs" / run.file.filename());
            std::printf("  %-22s %6.0f MB  exit %d  %7.2f s  peak %7.1f MiB  bundle copy: %s\n", run.label,
                        static_cast<double>(fs::file_size(run.file)) / kMB, r.ok ? 0 : 1, seconds,
                        r.peakKiB / 1024.0, copied ? "yes" : "no");
            fs::remove_all(programCopy.parent_path() / "tmp", error);
        }
    };
    std::printf("replay memory (program %s)\n", program.c_str());
    runAll(small);
    WriteNotes(large[0].file, 100 * kMB, 100 * kMB);
    WriteNotes(large[1].file, 250 * kMB, 2000);
    {
        std::ofstream(large[2].file).close();
        fs::resize_file(large[2].file, 300 * kMB);  // sparse: no disk used
    }
    runAll(large);
    fs::remove_all(scratch, error);
    return 0;
}
