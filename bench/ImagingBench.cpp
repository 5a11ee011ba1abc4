// File -> printer bytes for the pictures a technician typically downloads, each next to decoding
// the same file alone. The input pictures are made at start by ImageMagick's convert in a
// temporary folder (pass --keep-pictures DIR to make them there and keep them).
#include "imaging/ImageCommand.h"
#include "imaging/MonoBitmap.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Picture {
    const char* name;
    const char* convertArgs; // how ImageMagick draws it
};

// A photograph-like picture, line art (thin dark edges on white) and a camera-sized JPEG.
constexpr Picture kPictures[] = {
    {"photo_576x2000.png", "-size 576x2000 -seed 1 plasma:fractal -blur 0x1 -depth 8"},
    {"lineart_576x2000.png", "-size 576x2000 -seed 2 plasma:fractal -blur 0x3 -colorspace Gray -posterize 10 -edge 1 "
                             "-negate -threshold 50% -depth 8 -type Grayscale"},
    {"photo_1200x1600.jpg", "-size 1200x1600 -seed 3 plasma:fractal -blur 0x1 -depth 8 -quality 90"},
};

fs::path g_dir;

std::string PathOf(const Picture& p)
{
    return (g_dir / p.name).string();
}

void DecodeOnly(benchmark::State& state, const Picture* p)
{
    const std::string path = PathOf(*p);
    for (auto _ : state) {
        auto img = quorlin::imaging::DecodeImageFile(path);
        if (!img)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(img);
    }
}

// FS q: decode, scale to 576 dots, reduce, pack in columns, frame.
void ToFsQ(benchmark::State& state, const Picture* p)
{
    const std::vector<std::string> paths{PathOf(*p)};
    for (auto _ : state) {
        quorlin::vesk::ImageCommand cmd;
        if (cmd.appendLogoSet(paths, 576) != 1)
            state.SkipWithError("no logo");
        benchmark::DoNotOptimize(cmd.bytes().data());
    }
}

// GS v 0: the same dots packed in rows behind the raster header.
void ToGsV0(benchmark::State& state, const Picture* p)
{
    const std::string path = PathOf(*p);
    for (auto _ : state) {
        quorlin::MonoBitmap bitmap;
        if (bitmap.load(path, quorlin::MonoBitmap::Layout::Row, 576) <= 0)
            state.SkipWithError("no bitmap");
        const int x = (bitmap.width + 7) / 8, y = bitmap.height;
        std::vector<std::uint8_t> bytes{0x1D,
                                        0x76,
                                        0x30,
                                        0x00,
                                        std::uint8_t(x & 0xFF),
                                        std::uint8_t(x >> 8),
                                        std::uint8_t(y & 0xFF),
                                        std::uint8_t(y >> 8)};
        bytes.insert(bytes.end(), bitmap.data.begin(), bitmap.data.begin() + static_cast<std::ptrdiff_t>(x) * y);
        benchmark::DoNotOptimize(bytes.data());
    }
}

bool MakePictures()
{
    for (const Picture& p : kPictures) {
        if (fs::exists(g_dir / p.name))
            continue;
        const std::string command = std::string("convert ") + p.convertArgs + " '" + PathOf(p) + "'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "imaging_bench: could not run: %s\n", command.c_str());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bool keep = false;
    if (argc > 2 && std::string(argv[1]) == "--keep-pictures") {
        g_dir = argv[2];
        keep = true;
        argv[2] = argv[0];
        argc -= 2;
        argv += 2;
        fs::create_directories(g_dir);
    } else {
        g_dir = fs::temp_directory_path() / ("quorlin-bench-" + std::to_string(::getpid()));
        fs::create_directories(g_dir);
    }
    if (!MakePictures())
        return 1;
    for (const Picture& p : kPictures) {
        benchmark::RegisterBenchmark((std::string("decode_only/") + p.name).c_str(), DecodeOnly, &p)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("file_to_fs_q/") + p.name).c_str(), ToFsQ, &p)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("file_to_gs_v_0/") + p.name).c_str(), ToGsV0, &p)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!keep)
        fs::remove_all(g_dir);
    return 0;
}
