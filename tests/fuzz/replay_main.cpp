// Replays fuzz inputs without libFuzzer: every file named on the command line, and every file inside each
// folder named, goes once through LLVMFuzzerTestOneInput. The test suites run it over each target's seed
// corpus (tests/fuzz/corpus_<name>/), so that every checked-in input, crash reproducers included, is
// checked by every build, sanitizers included.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

// Feeds one file to the target. False when the file cannot be read.
bool replay_file(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Exactly the input's size, so that a read past its end is caught as it is under libFuzzer.
    std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(input.empty() ? nullptr : input.data(), input.size());
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path arg(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            std::vector<std::filesystem::path> files;
            for (const auto &entry : std::filesystem::directory_iterator(arg, ec))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            for (const auto &file : files) {
                if (!replay_file(file)) {
                    std::fprintf(stderr, "cannot read %s\n", file.string().c_str());
                    return 1;
                }
                ++replayed;
            }
        } else if (!replay_file(arg)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        } else {
            ++replayed;
        }
    }
    std::printf("replayed %d inputs\n", replayed);
    return 0;
}
