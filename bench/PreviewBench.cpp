// Previewing a 10 MB job, from the file to the PNG, for six kinds of job: receipt text (the
// picture's limit ends the drawing), raster pictures (likewise), logo downloads with their prints
// (parsed whole: they make little paper), style toggles (the command limit ends them), page-mode
// pages and receipts of mixed two-dimensional symbols (the picture's limit again).
//   preview_bench [benchmark options]
//   preview_bench --write-jobs DIR     writes the jobs as DIR/NAME.bin (bench/run-preview.sh)
#include "preview/PreviewPicture.h"
#include "preview/Previewer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr std::size_t kJobBytes = 10 * 1000 * 1000;

std::string Bytes(std::initializer_list<int> bytes)
{
    std::string out;
    for (int b : bytes)
        out += static_cast<char>(b);
    return out;
}

// Receipts of 40 item lines, a total in double size and a cut.
std::string ReceiptText()
{
    std::string job;
    for (int receipt = 1; job.size() < kJobBytes; ++receipt) {
        job +=
            Bytes({0x1b, 0x40, 0x1b, 0x61, 1}) + "RECEIPT " + std::to_string(receipt) + "\n" + Bytes({0x1b, 0x61, 0});
        for (int item = 1; item <= 40; ++item)
            job += "Item " + std::to_string(item) + "  Coffee large       2 x 3.50    7.00\n";
        job += Bytes({0x1d, 0x21, 0x11}) + "TOTAL 280.00\n" + Bytes({0x1d, 0x21, 0, 0x1d, 0x56, 0x42, 0});
    }
    return job;
}

// GS v 0 pictures of 576 x 1000 dots with a pattern, each followed by a cut.
std::string Raster()
{
    std::string job;
    while (job.size() < kJobBytes) {
        job += Bytes({0x1d, 0x76, 0x30, 0, 72, 0, 0xe8, 0x03});
        for (int i = 0; i < 72 * 1000; ++i)
            job += static_cast<char>((i * 7 + i / 72) & 0xff);
        job += Bytes({0x1d, 0x56, 0x00});
    }
    return job;
}

// FS q with one 576 x 288 logo again and again, printed with FS p after every 20th download.
std::string Logos()
{
    std::string job;
    for (int n = 1; job.size() < kJobBytes; ++n) {
        job += Bytes({0x1c, 0x71, 1, 72, 0, 36, 0});
        for (int i = 0; i < 72 * 36 * 8; ++i)
            job += static_cast<char>((i + n) % 3 ? 0x0f : 0xf0);
        if (n % 20 == 0)
            job += Bytes({0x1c, 0x70, 1, 0});
    }
    return job;
}

// Bold and double size switched on and off, a character between.
std::string Toggles()
{
    std::string job;
    while (job.size() < kJobBytes)
        job += Bytes({0x1b, 0x45, 1, 'a', 0x1d, 0x21, 0x11, 'b', 0x1b, 0x45, 0, 0x1d, 0x21, 0});
    return job;
}

// Page-mode pages of 576 x 400 dots: text in all four directions, a picture, a QR symbol and a
// barcode placed by position, a cleared corner, then the page printed and a cut.
std::string Pages()
{
    const auto word = [](int v) { return Bytes({v & 0xff, v >> 8}); };
    std::string job;
    for (int page = 1; job.size() < kJobBytes; ++page) {
        job += Bytes({0x1b, 0x40, 0x1b, 0x4c, 0x1b, 0x57}) + word(0) + word(0) + word(576) + word(400);
        for (int direction = 0; direction < 4; ++direction) {
            job += Bytes({0x1b, 0x54, direction});
            for (int line = 1; line <= 6; ++line)
                job += "Page " + std::to_string(page) + " line " + std::to_string(line) + "\n";
        }
        job += Bytes({0x1b, 0x54, 0, 0x1d, 0x24}) + word(390) + Bytes({0x1b, 0x24}) + word(200) +
               Bytes({0x1d, 0x76, 0x30, 0, 16, 0, 120, 0});
        for (int i = 0; i < 16 * 120; ++i)
            job += static_cast<char>(i % 7 ? 0xaa : 0x55);
        job += Bytes({0x1d, 0x28, 0x6b, 3, 0, 0x31, 0x43, 4, 0x1d, 0x28, 0x6b, 11, 0, 0x31, 0x50, 0x30}) + "PAGE" +
               std::to_string(100000 + page) + Bytes({0x1d, 0x28, 0x6b, 3, 0, 0x31, 0x51, 0x30});
        job += Bytes({0x1d, 0x24}) + word(300) + Bytes({0x1b, 0x24}) + word(40) + Bytes({0x1d, 0x6b, 0x49, 8}) +
               "{B" + std::to_string(100000 + page);
        job += Bytes({0x1b, 0x57}) + word(500) + word(0) + word(76) + word(60) + Bytes({0x18, 0x0c, 0x1d, 0x56, 0});
    }
    return job;
}

// A GS ( k function with its parameters.
std::string Symbol(int cn, int fn, const std::string& params)
{
    const std::size_t n = params.size() + 2;
    return Bytes({0x1d, '(', 'k', static_cast<int>(n & 0xff), static_cast<int>(n >> 8), cn, fn}) + params;
}

// Receipts with every two-dimensional symbol: PDF417, QR, MaxiCode, GS1 DataBar, Composite, Aztec
// and DataMatrix, each stored and printed, then a cut.
std::string Symbols()
{
    std::string job;
    for (int receipt = 1; job.size() < kJobBytes; ++receipt) {
        const std::string number = std::to_string(100000 + receipt);
        job += Bytes({0x1b, 0x40, 0x1b, 0x61, 1}) + "TICKET " + number + "\n";
        job += Symbol(48, 65, Bytes({4})) + Symbol(48, 80, "0Ticket " + number + " seat 12A gate 7 boarding 0930") +
               Symbol(48, 81, "0");
        job += Symbol(49, 67, Bytes({4})) + Symbol(49, 80, "0https://example.com/t/" + number) + Symbol(49, 81, "0");
        job += Symbol(50, 65, "4") + Symbol(50, 80, "0Parcel " + number) + Symbol(50, 81, "0");
        job += Symbol(51, 80, "0H0950110" + number) + Symbol(51, 81, "0");
        job += Symbol(52, 80, "00B590123" + number) + Symbol(52, 80, "01A(10)" + number) + Symbol(52, 81, "0");
        job += Symbol(53, 80, "0Aztec " + number) + Symbol(53, 81, "0");
        job += Symbol(54, 67, Bytes({4})) + Symbol(54, 80, "0DataMatrix " + number) + Symbol(54, 81, "0");
        job += Bytes({0x1d, 0x56, 0x42, 0});
    }
    return job;
}

struct Job {
    const char* name;
    std::string (*make)();
};
const Job kJobs[] = {
    {"text", ReceiptText}, {"raster", Raster}, {"logos", Logos}, {"toggles", Toggles}, {"pages", Pages},
    {"symbols", Symbols}};

std::filesystem::path WriteJob(const std::filesystem::path& dir, const Job& job)
{
    const auto file = dir / (std::string(job.name) + ".bin");
    const std::string bytes = job.make();
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

void PreviewJob(benchmark::State& state, const Job& job)
{
    const auto dir = std::filesystem::temp_directory_path() / ("preview_bench." + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = WriteJob(dir, job);
    const auto png = dir / "out.png";
    quorlin::preview::JobPreview last;
    for (auto _ : state) {
        std::string error;
        auto p = quorlin::preview::PreviewFile(file, {quorlin::preview::kPaper80Dots, 0}, error);
        if (!p || !quorlin::preview::WritePreviewPng(*p, png, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        last = std::move(*p);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(file)));
    state.counters["rendered_MB"] = static_cast<double>(last.renderedBytes) / 1e6;
    state.counters["paper_m"] = last.PaperMm() / 1000;
    state.counters["commands"] = static_cast<double>(last.commandCount);
    std::filesystem::remove_all(dir);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-jobs") == 0) {
        std::filesystem::create_directories(argv[2]);
        for (const Job& job : kJobs)
            std::printf("%s\n", WriteJob(argv[2], job).c_str());
        return 0;
    }
    for (const Job& job : kJobs)
        benchmark::RegisterBenchmark((std::string("Preview10MB/") + job.name).c_str(), PreviewJob, job)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
