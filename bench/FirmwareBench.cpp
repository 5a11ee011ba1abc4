// Checking a firmware file against reading it. The file is a 64 MiB short-header file whose
// trailer is the word sum: the check's slowest path, since the byte sum is tried first and
// fails. The target: reading and checking takes less time than reading the file twice.
#include "firmware/FirmwareCheck.h"
#include "firmware/FirmwareFile.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace quorlin::firmware;
namespace fs = std::filesystem;

constexpr std::size_t kFileSize = std::size_t{64} << 20;

// The bench file in the temporary folder, written once and removed at exit.
class BenchFile {
public:
    BenchFile() : m_path(fs::temp_directory_path() / ("quorlin-firmware-bench-" + std::to_string(::getpid()) + ".fmw"))
    {
        std::vector<std::uint8_t> bytes(kFileSize);
        const std::uint32_t payload = kFileSize - 12;
        std::uint32_t state = 1;
        for (std::size_t i = 8; i < kFileSize - 4; ++i) {
            state = state * 1664525u + 1013904223u;
            bytes[i] = static_cast<std::uint8_t>(state >> 24);
        }
        const std::uint8_t head[8] = {'T',
                                      'e',
                                      'z',
                                      'A',
                                      static_cast<std::uint8_t>(payload),
                                      static_cast<std::uint8_t>(payload >> 8),
                                      static_cast<std::uint8_t>(payload >> 16),
                                      static_cast<std::uint8_t>(payload >> 24)};
        std::copy(std::begin(head), std::end(head), bytes.begin());
        const std::uint32_t sum = WordSum(std::span(bytes).subspan(8, payload));
        for (int i = 0; i < 4; ++i)
            bytes[kFileSize - 4 + i] = static_cast<std::uint8_t>(sum >> (8 * i));
        std::ofstream(m_path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), kFileSize);
    }
    ~BenchFile()
    {
        std::error_code ec;
        fs::remove(m_path, ec);
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

const fs::path& Path()
{
    static const BenchFile file;
    return file.Path();
}

std::optional<FirmwareFile> Load(benchmark::State& state)
{
    LoadProblem problem = LoadProblem::None;
    int error = 0;
    auto file = FirmwareFile::Load(Path(), problem, error);
    if (!file)
        state.SkipWithError("cannot read the bench file");
    return file;
}

void ReadFile(benchmark::State& state)
{
    for (auto _ : state) {
        auto file = Load(state);
        benchmark::DoNotOptimize(file);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void ReadAndCheck(benchmark::State& state)
{
    for (auto _ : state) {
        auto file = Load(state);
        if (!file || !CheckFirmware(file->Bytes()).ok()) {
            state.SkipWithError("the bench file fails the check");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void CheckInMemory(benchmark::State& state)
{
    const auto file = Load(state);
    if (!file)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckFirmware(file->Bytes()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

BENCHMARK(ReadFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadAndCheck)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CheckInMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
