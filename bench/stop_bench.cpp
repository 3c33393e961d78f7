// How soon a termination signal ends the program in each phase of a handoff run with a replay:
// the handoff's solve, the replay's wait for the row marks (their probes), the layout saves and
// the render shots of a replay's steps. Each case runs the real program as a child
// (`--scheduler-layout <case> --replay <steps> --replay-exit`) and sends SIGTERM at each of the
// given moments; it prints the exit code, the seconds from the signal to the end and what the run
// got through. Without a signal (--term-at 0) it prints how long the run takes in all, so the
// marks of a 999-copy page are seen to be final (or left neutral) within that time.
//
//   stop_bench [--runs N] [--term-at S[,S...]] [--only <case>] [--limit S]
//
// Load the machine yourself (busy loops, taskset) to measure under load.

#include "BenchChild.h"
#include "ProgramScratch.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Case {
    std::string name;
    std::string handoff;
    std::string steps;
};

std::string Molds(int kinds, int qty, double size, double step)
{
    std::string text;
    for (int k = 0; k < kinds; ++k) {
        const double side = size + step * (k % 50);
        text += std::string(k ? "," : "") + "{\"moldId\": \"M" + std::to_string(k)
                + "\", \"qty\": " + std::to_string(qty) + ", \"footprintXMm\": " + std::to_string(side)
                + ", \"footprintZMm\": " + std::to_string(side) + ", \"heightMm\": 50, \"weightKg\": 0.5}";
    }
    return text;
}

std::string Handoff(const std::string& molds, double spider, double clearance)
{
    return "{\"layoutName\": \"stop bench\", \"clearanceMinMm\": " + std::to_string(clearance)
           + ", \"clearanceTargetMm\": " + std::to_string(clearance)
           + ", \"arm\": {\"model\": \"Bench\", \"armType\": \"Straight\", \"spiderDiameterMm\": "
           + std::to_string(spider) + ", \"rotationEnvelopeDiameterMm\": " + std::to_string(spider + 1000)
           + ", \"straightCenterDeadHeightMm\": 900}, \"molds\": [" + molds + "]}";
}

std::string Step(int id, const std::string& op, const std::string& args)
{
    return "{\"stepId\":" + std::to_string(id) + ",\"type\":\"UiOp\",\"op\":\"" + op + "\",\"args\":" + args
           + "}\n";
}

std::string Repeat(int count, const std::string& op, const std::string& args)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += Step(i, op, args);
    return text;
}

// The marks check of a page each of whose `rows` takes one copy more.
std::string AllRowsTakeOneMore(int rows)
{
    std::string list;
    for (int row = 0; row < rows; ++row)
        list += (row == 0 ? "" : ",") + std::to_string(row);
    return Step(1, "AssertLayout", "{\"layoutId\":1,\"oneMoreFitsRows\":[" + list + "]}");
}

std::vector<Case> Cases()
{
    const std::string marks = Step(1, "AssertLayout", "{\"layoutId\":1,\"oneMoreFitsRows\":[]}");
    const std::string plain = Step(1, "AssertLayout", "{\"layoutId\":1}");
    return {
        // The same pages without a check of the marks: the handoff alone.
        {"plain_999x3mm", Handoff(Molds(1, 999, 3, 0), 1800, 5), plain},
        {"plain_999_distinct", Handoff(Molds(999, 1, 20, 1), 4000, 5), plain},
        {"plain_30_distinct", Handoff(Molds(30, 1, 100, 4), 2600, 20), plain},
        {"plain_160x20mm", Handoff(Molds(2, 80, 20, 3), 2600, 5), plain},
        // The pages: 999 copies of one 3 mm mold, 999 distinct molds; their marks asserted.
        {"marks_999x3mm", Handoff(Molds(1, 999, 3, 0), 1800, 5), marks},
        {"marks_999_distinct", Handoff(Molds(999, 1, 20, 1), 4000, 5), marks},
        // Pages near the largest whose rows are still probed: the settle's own time.
        {"marks_30_distinct", Handoff(Molds(30, 1, 100, 4), 2600, 20), AllRowsTakeOneMore(30)},
        {"marks_160x20mm", Handoff(Molds(2, 80, 20, 3), 2600, 5), AllRowsTakeOneMore(2)},
        {"marks_60_distinct", Handoff(Molds(60, 1, 100, 4), 2600, 20), marks},
        // The handoff's solve itself.
        {"solve_999_distinct", Handoff(Molds(999, 1, 20, 1), 4000, 0), marks},
        // Saves and render shots of a 999-copy page, one per step.
        {"saves_999", Handoff(Molds(1, 999, 10, 0), 1800, 5),
         Repeat(200, "SaveLayout", "{\"layoutId\":1,\"file\":\"again.xlsx\"}")},
        {"shots_999", Handoff(Molds(1, 999, 10, 0), 1800, 5),
         Repeat(400, "Set3dView", "{\"layoutId\":1,\"angleH\":30,\"angleV\":20}")},
    };
}

bench::LoggedRun Run(const std::vector<std::string>& args, const fs::path& log, double termAt, double limit)
{
    return bench::RunLoggedChild(args, log.string(), termAt, limit, std::chrono::milliseconds(2));
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// "executedUiOps" and the message of the replay's result, for what the run got through.
std::string ResultText(const fs::path& result)
{
    const std::string text = ReadText(result);
    const auto value = [&text](const char* key) {
        const std::size_t at = text.find(std::string("\"") + key + "\"");
        if (at == std::string::npos)
            return std::string("?");
        std::size_t p = text.find(':', at) + 1;
        while (p < text.size() && text[p] == ' ')
            ++p;
        std::size_t end = p;
        if (p < text.size() && text[p] == '"')
            end = text.find('"', p + 1) + 1;
        else
            while (end < text.size() && text[end] != ',' && text[end] != '\n')
                ++end;
        return text.substr(p, end - p);
    };
    return "steps " + value("executedUiOps") + ", " + value("message");
}

std::vector<double> ParseList(const char* text)
{
    std::vector<double> values;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        values.push_back(std::strtod(item.c_str(), nullptr));
    return values;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 1;
    std::vector<double> termAt = {0, 1, 2, 4, 8};
    std::string only;
    double limit = 300;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (arg == "--term-at" && i + 1 < argc)
            termAt = ParseList(argv[++i]);
        else if (arg == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (arg == "--limit" && i + 1 < argc)
            limit = std::strtod(argv[++i], nullptr);
        else {
            std::fprintf(stderr,
                         "usage: stop_bench [--runs N] [--term-at S,...] [--only CASE] [--limit S]\n");
            return 2;
        }
    }
    const fs::path self = fs::canonical("/proc/self/exe");
    const fs::path program = self.parent_path().parent_path() / "app" / "halvorsett";
    const fs::path scratch = fs::temp_directory_path() / ("stop_bench." + std::to_string(getpid()));
    bench::ProgramScratch plant;
    if (!bench::MakeProgramScratch(program, scratch, HV_SOURCE_DIR, plant))
        return 1;
    std::printf("%-20s %7s %5s %9s %12s  %s\n", "case", "term at", "exit", "wall s", "s after term",
                "replay");
    for (const Case& c : Cases()) {
        if (!only.empty() && c.name != only)
            continue;
        std::ofstream(plant.work / (c.name + ".json")) << c.handoff;
        std::ofstream(plant.work / (c.name + ".jsonl")) << c.steps;
        for (const double at : termAt) {
            for (int run = 0; run < runs; ++run) {
                std::error_code error;
                fs::remove(plant.work / (c.name + ".xlsx"), error);
                fs::remove(plant.work / (c.name + "_replay_result.json"), error);
                const bench::LoggedRun o =
                    Run({plant.programCopy.string(), "--scheduler-layout", c.name + ".json", "--replay",
                         c.name + ".jsonl", "--replay-exit"},
                        plant.work / (c.name + ".log"), at, limit);
                char after[32] = "-";
                if (o.afterTerm >= 0)
                    std::snprintf(after, sizeof after, "%.3f", o.afterTerm);
                std::printf("%-20s %7.1f %5d %9.2f %12s  %s\n", c.name.c_str(), at, o.exitCode, o.wall, after,
                            ResultText(plant.work / (c.name + "_replay_result.json")).c_str());
                std::fflush(stdout);
            }
        }
    }
    std::error_code error;
    fs::remove_all(scratch, error);
    return 0;
}
