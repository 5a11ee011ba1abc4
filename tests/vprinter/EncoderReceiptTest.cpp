// Receipts made by widely used ESC/POS encoders from npm (pinned in bench/peers, the scripts in
// tests/vprinter/encoders) as the printer reads them: every command known and drawn, every code
// read back with exactly its content, and the centred, right-aligned and column rows where the
// encoder meant them. Skips when node, the packages or a decoder are missing.
#include "VprinterTestUtil.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include <sys/wait.h>

namespace quorlin::vprinter::test {
namespace {

using nlohmann::json;

// Font A cells are 12 dots wide: 48 columns on 576 dots.
constexpr int kCell = 12;
constexpr int kPaper = 576;
// A glyph's ink starts a dot or two inside its cell.
constexpr int kSlack = 4;

struct EncoderCase {
    const char* name; // the script tests/vprinter/encoders/NAME.cjs
    // The text rows from the top of the receipt, each the first dark column of every word.
    std::vector<std::vector<int>> rows;
    std::vector<std::string> zbar; // zbarimg's "TYPE:data" lines, sorted
    std::string pdf417;            // what ZXingReader reads; empty when the encoder has no PDF417
};

void PrintTo(const EncoderCase& c, std::ostream* os)
{
    *os << c.name;
}

// receipt.cjs: the title of 10 characters centred, the columns of 4, 32 and 12 characters with
// the amounts right-aligned in the last, and "TOTAL 19.75" right-aligned.
const std::vector<int> kTitle{(kPaper - 10 * kCell) / 2};
const std::vector<int> kCoffee{0, 4 * kCell, kPaper - 4 * kCell};
const std::vector<int> kBagel{0, 4 * kCell, kPaper - 5 * kCell};
const std::vector<int> kTotal{kPaper - 11 * kCell, kPaper - 5 * kCell};
const std::vector<std::string> kLinearAndQr{"CODE-128:ORDER-1024", "EAN-13:5901234123457",
                                            "QR-Code:https://example.com/r/1024"};

const EncoderCase kEncoders[] = {
    {"receipt-printer-encoder", {kTitle, kCoffee, kBagel, kTotal}, kLinearAndQr, "PDF417 receipt 1024"},
    {"node-thermal-printer", {kTitle, kCoffee, kBagel, kTotal}, kLinearAndQr, "PDF417 receipt 1024"},
    // Text placed with ESC $ and ESC \, table rules from code table 1; no PDF417.
    {"receiptline", {kTitle, kCoffee, kBagel, kTotal}, kLinearAndQr, ""},
    // No barcode, PDF417 or table functions in this one.
    {"escpos-buffer", {kTitle, kTotal}, {"QR-Code:https://example.com/r/1024"}, ""},
};

// The receipt's bytes from the encoder's script, or the reason it could not be made.
std::optional<std::string> MakeReceipt(const std::string& script, const std::filesystem::path& out, std::string& skip)
{
    const std::string source = QUORLIN_SOURCE_DIR;
    const std::string command = "NODE_PATH='" + source + "/bench/peers/node_modules' node '" + source +
                                "/tests/vprinter/encoders/" + script + ".cjs' '" + out.string() + "' 2>&1";
    std::string output;
    const int raw = [&] {
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
        char buf[512];
        while (pipe && std::fgets(buf, sizeof buf, pipe.get()))
            output += buf;
        return pipe ? ::pclose(pipe.release()) : -1;
    }();
    const int status = raw >= 0 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (status == 77) {
        skip = output;
        return std::nullopt;
    }
    if (status != 0) {
        ADD_FAILURE() << script << " failed (" << status << "): " << output;
        return std::nullopt;
    }
    std::ifstream in(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Commands the printer did not know, or knew but did not draw, with their events.
std::vector<std::string> NotDone(const std::vector<json>& events)
{
    std::vector<std::string> out;
    for (const auto& e : events) {
        const std::string cmd = e.value("cmd", "");
        if (cmd.starts_with("unknown") || cmd == "incomplete" || cmd == "discarded" || e.contains("error") ||
            e.contains("note") || (cmd == "ESC t" && !e.value("known", true)))
            out.push_back(e.dump());
    }
    return out;
}

// The bands of rows with ink, from the top: [first, last] of each.
std::vector<std::pair<int, int>> InkBands(const Bitmap& b)
{
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < b.height; ++y) {
        bool ink = false;
        for (int x = 0; x < b.width && !ink; ++x)
            ink = b.Get(x, y);
        if (!ink)
            continue;
        if (!bands.empty() && bands.back().second == y - 1)
            bands.back().second = y;
        else
            bands.push_back({y, y});
    }
    return bands;
}

// The first dark column of each word in a band: ink after at least a cell of white (a space).
std::vector<int> WordStarts(const Bitmap& b, std::pair<int, int> band)
{
    std::vector<int> starts;
    int white = kCell;
    for (int x = 0; x < b.width; ++x) {
        bool ink = false;
        for (int y = band.first; y <= band.second && !ink; ++y)
            ink = b.Get(x, y);
        if (ink && white >= kCell)
            starts.push_back(x);
        white = ink ? 0 : white + 1;
    }
    return starts;
}

// Whether the 64 x 32 picture of receipt.cjs (8-dot squares and a diagonal) is on the paper dot
// for dot.
bool HasPicture(const Bitmap& b)
{
    constexpr int kWidth = 64, kHeight = 32;
    const auto dark = [](int x, int y) { return ((x >> 3) + (y >> 3)) % 2 == 0 || x == 2 * y; };
    for (int top = 0; top + kHeight <= b.height; ++top)
        for (int left = 0; left + kWidth <= b.width; ++left) {
            bool same = true;
            for (int y = 0; y < kHeight && same; ++y)
                for (int x = 0; x < kWidth && same; ++x)
                    same = b.Get(left + x, top + y) == dark(x, y);
            if (same)
                return true;
        }
    return false;
}

std::string Lines(std::vector<std::string> lines)
{
    std::string out;
    for (const auto& l : lines)
        out += l + "\n";
    return out;
}

class EncoderReceipt : public ::testing::TestWithParam<EncoderCase> {};

TEST_P(EncoderReceipt, IsReadWholeAndPrintedWhereTheEncoderMeantIt)
{
    const auto& c = GetParam();
    if (Shell("command -v node").empty())
        GTEST_SKIP() << "node is not installed";
    quorlin::test::TempDir dir;
    std::string skip;
    const auto bytes = MakeReceipt(c.name, dir / "receipt.bin", skip);
    if (!bytes && !skip.empty())
        GTEST_SKIP() << skip;
    ASSERT_TRUE(bytes);

    Bench bench;
    bench.Feed(*bytes);
    EXPECT_EQ(Lines(NotDone(bench.events)), "") << "commands not known or not drawn";
    ASSERT_EQ(bench.receipts.size(), 1u);
    const Bitmap& paper = bench.receipts[0].image;
    EXPECT_NE(bench.receipts[0].ending.find("cut"), std::string::npos) << bench.receipts[0].ending;

    // The text rows come first, one band of ink each.
    const auto bands = InkBands(paper);
    ASSERT_GE(bands.size(), c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        const auto starts = WordStarts(paper, bands[i]);
        ASSERT_EQ(starts.size(), c.rows[i].size()) << "row " << i;
        for (std::size_t w = 0; w < starts.size(); ++w)
            EXPECT_NEAR(starts[w], c.rows[i][w], kSlack) << "row " << i << ", word " << w;
    }

    EXPECT_TRUE(HasPicture(paper));

    const auto file = dir / "receipt.png";
    ASSERT_TRUE(WritePng(paper, file));
    if (Shell("command -v zbarimg").empty())
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    std::vector<std::string> read;
    std::istringstream zbar(Shell("zbarimg -q '" + file.string() + "' 2>/dev/null"));
    for (std::string line; std::getline(zbar, line);)
        read.push_back(line);
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, c.zbar);
    if (c.pdf417.empty())
        return;
    if (Shell("command -v ZXingReader").empty())
        GTEST_SKIP() << "ZXingReader (zxing-cpp-tools) is not installed";
    EXPECT_EQ(Shell("ZXingReader -format PDF417 -bytes '" + file.string() + "' 2>/dev/null"), c.pdf417);
}

INSTANTIATE_TEST_SUITE_P(Npm, EncoderReceipt, ::testing::ValuesIn(kEncoders), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

} // namespace
} // namespace quorlin::vprinter::test
