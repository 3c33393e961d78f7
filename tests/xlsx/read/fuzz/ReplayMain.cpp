// Runs the fuzz entry without libFuzzer (for compilers without it): every file given, each
// also with a number of deterministic mutations (byte flips, truncations, splices).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Loads the files named on the command line, and those directly inside named folders, into memory,
// then passes each one to the fuzz entry through RunOne. The whole command line is read before the
// first run, so -mutate counts for every file wherever it stands. All inputs stay loaded while the
// mutations run, because a splice copies its bytes from an input picked at random.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void RunOne(const std::string& bytes)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv)
{
    int mutations = 0;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-mutate") == 0 && i + 1 < argc) {
            mutations = std::atoi(argv[++i]);
            continue;
        }
        const std::filesystem::path p(argv[i]);
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file())
                    files.push_back(e.path());
        } else {
            files.push_back(p);
        }
        for (const auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    // One generator with a fixed seed serves all inputs, so the same files in the same order with
    // the same count give the same mutations.
    std::mt19937 random(12345);
    for (const std::string& input : inputs) {
        RunOne(input);
        for (int m = 0; m < mutations && !input.empty(); ++m) {
            std::string mutated = input;
            const int edits = 1 + static_cast<int>(random() % 8);
            for (int e = 0; e < edits; ++e) {
                // Drawn anew for each edit, because truncations and splices change the length.
                const std::size_t at = random() % mutated.size();
                switch (random() % 4) {
                case 0: mutated[at] = static_cast<char>(random()); break;
                case 1: mutated[at] ^= static_cast<char>(1u << (random() % 8)); break;
                // Keeps at + 1 bytes, so a truncation leaves at least one.
                case 2: mutated.resize(at + 1); break;
                default: {
                    const std::string& other = inputs[random() % inputs.size()];
                    const std::size_t from = random() % other.size();
                    mutated.replace(at, random() % 64, other, from, random() % 64);
                    break;
                }
                }
                // A splice at position 0 can remove everything and insert nothing; the filler byte
                // keeps the next edit's modulo from dividing by zero.
                if (mutated.empty())
                    mutated.push_back('P');
            }
            RunOne(mutated);
        }
    }
    std::printf("ran %zu inputs with %d mutations each\n", inputs.size(), mutations);
    return 0;
}
