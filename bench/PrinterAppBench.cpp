// Raster lines to printer bytes, as the printer application turns pages into receipts: a metre of
// 576-dot receipt (grey photograph and one-bit text) a run, reported in metres of receipt a second
// (a printer prints about 0.3 m a second); and the bytes a text receipt with blank lines costs
// against sending every line as dots.
#include "printerapp/ReceiptEncoder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace quorlin::printerapp;

constexpr int kPaper = 576;
constexpr int kMetreRows = 1000 * kDotsPerMm;

// Text-like one-bit rows: lines of 24 dots of glyph-like dots, 8 blank rows between them, and a
// blank quarter of the receipt between sections.
bool TextBlack(int x, int y)
{
    const int inSection = y % 1000;
    if (inSection >= 750)
        return false;
    const int inLine = inSection % 32;
    return inLine < 24 && x < 520 && ((x * 7 + y * 3) % 11) < 4;
}

std::vector<std::uint8_t> TextRow(int y)
{
    std::vector<std::uint8_t> row(kPaper / 8);
    for (int x = 0; x < kPaper; ++x)
        if (TextBlack(x, y))
            row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    return row;
}

// A grey photograph-like gradient with texture, 0 black to 255 white.
std::vector<std::uint8_t> PhotoRow(int y)
{
    std::vector<std::uint8_t> row(kPaper);
    for (int x = 0; x < kPaper; ++x)
        row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>((x * 255 / kPaper + y * 3 + (x ^ y) % 17) % 256);
    return row;
}

void Encode(benchmark::State& state, bool grey, Reduction reduction)
{
    std::vector<std::vector<std::uint8_t>> rows;
    for (int y = 0; y < 1000; ++y)
        rows.push_back(grey ? PhotoRow(y) : TextRow(y));
    std::size_t bytes = 0;
    for (auto _ : state) {
        ReceiptEncoder encoder(kPaper, Finishing{}, reduction);
        encoder.StartJob();
        encoder.StartPage(kPaper, grey ? LineFormat::Grey : LineFormat::OneBit);
        for (int y = 0; y < kMetreRows; ++y) {
            encoder.Line(rows[static_cast<std::size_t>(y % 1000)]);
            if (encoder.PendingOutput() > 32 * 1024)
                bytes += encoder.TakeOutput().size();
        }
        encoder.EndPage();
        encoder.EndJob();
        bytes += encoder.TakeOutput().size();
    }
    state.counters["m_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes_per_m"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}

void BM_TextOneBit(benchmark::State& state) { Encode(state, false, Reduction::Adaptive); }
void BM_PhotoAdaptive(benchmark::State& state) { Encode(state, true, Reduction::Adaptive); }
void BM_PhotoDiffusion(benchmark::State& state) { Encode(state, true, Reduction::Diffusion); }
void BM_PhotoOrdered(benchmark::State& state) { Encode(state, true, Reduction::Ordered); }

BENCHMARK(BM_TextOneBit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhotoAdaptive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhotoDiffusion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhotoOrdered)->Unit(benchmark::kMillisecond);

// The bytes for a metre of the text receipt, against every row sent as dots (8 bytes of GS v 0
// header a band plus 72 bytes a row).
void BM_TextBytesAgainstEveryLine(benchmark::State& state)
{
    std::size_t sent = 0;
    for (auto _ : state) {
        ReceiptEncoder encoder(kPaper, Finishing{.cut = CutWhen::Never}, Reduction::Adaptive);
        encoder.StartPage(kPaper, LineFormat::OneBit);
        for (int y = 0; y < kMetreRows; ++y)
            encoder.Line(TextRow(y));
        encoder.EndPage();
        sent = encoder.TakeOutput().size();
    }
    const double everyLine = kMetreRows * (kPaper / 8.0) + 8.0 * ((kMetreRows + kBandRows - 1) / kBandRows);
    state.counters["bytes"] = static_cast<double>(sent);
    state.counters["every_line_bytes"] = everyLine;
    state.counters["share"] = static_cast<double>(sent) / everyLine;
}
BENCHMARK(BM_TextBytesAgainstEveryLine)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
