// quorlinctl's previews (`preview JOB.bin` and --preview on the sending commands), and the
// progress line of long sends.
#include "commands/QrCode.h"
#include "preview/PreviewPicture.h"
#include "support/RunCtl.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <regex>

namespace quorlin {
namespace {

using test::CtlOutcome;

class PreviewCommand : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path png = dir / "preview.png";

    CtlOutcome Run(std::vector<std::string> args, const std::optional<std::string>& input = std::nullopt)
    {
        return test::RunQuorlinctl(dir.path(), std::move(args), input);
    }

    vprinter::Bitmap Picture(const std::filesystem::path& file)
    {
        auto picture = vprinter::ReadPng(file);
        return picture ? *picture : vprinter::Bitmap();
    }

    // Nothing of a preview stays behind in the cache folder.
    bool CaptureLeft()
    {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "cache", ec))
            if (entry.path().filename().string().starts_with("preview-"))
                return true;
        return false;
    }
};

struct QuickCase {
    std::vector<std::string> args;
    const char* summary;
    int width;
};

class QuickPreview : public PreviewCommand, public ::testing::WithParamInterface<QuickCase> {};

// The printer of Printer.ini is an address where nothing listens: a command that tried to send
// would fail after its connection attempts.
TEST_P(QuickPreview, DrawsInsteadOfSending)
{
    std::vector<std::string> args = GetParam().args;
    args.insert(args.end(), {"--preview", png.string()});
    const CtlOutcome o = Run(args);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, std::string(GetParam().summary) + "\n");
    EXPECT_EQ(Picture(png).width, GetParam().width);
    EXPECT_FALSE(CaptureLeft());
}

INSTANTIATE_TEST_SUITE_P(Commands, QuickPreview,
                         ::testing::Values(QuickCase{{"drawer"}, "6 bytes, 0 receipts, 0.0 mm of paper, 0 cuts", 576},
                                           QuickCase{{"cut"}, "7 bytes, 0 receipts, 0.0 mm of paper, 1 cut", 576},
                                           QuickCase{{"traditional", "--language", "traditional"},
                                                     "271 bytes, 1 receipt, 43.5 mm of paper, 1 cut",
                                                     576},
                                           QuickCase{{"traditional", "--class", "58", "--paper", "58", "--language",
                                                      "traditional"},
                                                     "255 bytes, 1 receipt, 43.5 mm of paper, 1 cut",
                                                     384}),
                         [](const ::testing::TestParamInfo<QuickCase>& info) {
                             return info.param.args[0] + std::to_string(info.param.width);
                         });

// The same bytes drawn by `send --preview` and by `preview` of what `send --output` wrote.
TEST_F(PreviewCommand, ComposedChineseTextGoesThroughTheCodePage)
{
    const std::string text = "价格 12.50 元\n谢谢惠顾";
    const CtlOutcome sent = Run({"send", "--preview", png.string(), text});
    ASSERT_EQ(sent.status, 0) << sent.err;
    EXPECT_EQ(sent.out, "22 bytes, 1 receipt, 6.8 mm of paper, 0 cuts\n");
    ASSERT_EQ(Run({"send", "--output", (dir / "job.bin").string(), text}).status, 0);
    const CtlOutcome listed =
        Run({"preview", (dir / "job.bin").string(), "-o", (dir / "again.png").string(), "--commands"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("\n  \"价格 12.50 元\"\n  LF\n  \"谢谢惠顾\"\n"), std::string::npos) << listed.out;
    EXPECT_EQ(Picture(png).dots, Picture(dir / "again.png").dots);
}

// A 64 x 32 picture of 8-dot squares, stored as the printer's logo and printed with FS p.
TEST_F(PreviewCommand, LogoDownloadThenPrint)
{
    vprinter::Bitmap squares(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            squares.Set(x, y, (x / 8 + y / 8) % 2 == 0);
    ASSERT_TRUE(vprinter::WritePng(squares, dir / "logo.png"));

    const CtlOutcome stored = Run({"image", "logo", (dir / "logo.png").string(), "--preview", png.string()});
    ASSERT_EQ(stored.status, 0) << stored.err;
    EXPECT_NE(stored.out.find("0 receipts"), std::string::npos) << stored.out; // a download prints nothing

    ASSERT_EQ(Run({"image", "logo", (dir / "logo.png").string(), "--output", (dir / "job.bin").string()}).status, 0);
    test::WriteFile(dir / "job.bin", test::ReadFile(dir / "job.bin") + std::string("\x1c\x70\x01\x00", 4));
    const CtlOutcome printed = Run({"preview", (dir / "job.bin").string(), "-o", png.string(), "--commands"});
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_NE(printed.out.find("FS q store NV logos: 64 × 32\n  FS p print NV logo 1\n"), std::string::npos)
        << printed.out;
    const vprinter::Bitmap picture = Picture(png);
    ASSERT_GE(picture.height, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < picture.width; ++x)
            ASSERT_EQ(picture.Get(x, y), x < 64 && squares.Get(x, y)) << x << "," << y;
}

TEST_F(PreviewCommand, QrBlockReadsBack)
{
    if (test::RunProgram({"sh", "-c", "command -v zbarimg"}).status != 0)
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    const std::string data = "https://example.com/receipt?id=4711";
    const commands::Built qr = commands::PrintQrCode(data, {1, 6, true}, 936);
    ASSERT_TRUE(qr.ok());
    test::WriteFile(dir / "qr.bin", qr.joined());
    const CtlOutcome o = Run({"send", "--file", (dir / "qr.bin").string(), "--preview", png.string()});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("1 receipt"), std::string::npos) << o.out;
    const CtlOutcome read = test::RunProgram({"zbarimg", "-q", "--raw", png.string()});
    EXPECT_EQ(read.out, data + "\n");
}

TEST_F(PreviewCommand, StandardInputAndAStatusCheckThatAsksNoPrinter)
{
    const CtlOutcome piped = Run({"preview", "-", "-o", png.string()}, std::string("AB\n\x1d\x56\x00", 6));
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, "6 bytes, 1 receipt, 3.8 mm of paper, 1 cut\n");

    const CtlOutcome checked = Run({"send", "--check-status", "--preview", png.string(), "x"});
    EXPECT_EQ(checked.status, 0) << checked.err;
}

TEST_F(PreviewCommand, BadInputExitsWithTwoAndDrawsNothing)
{
    test::WriteFile(dir / "job.bin", "x");
    const std::string job = (dir / "job.bin").string();
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"preview", (dir / "missing.bin").string(), "-o", png.string()},
             {"preview", job},
             {"preview", job, "-o", png.string(), "--paper", "57"},
             {"preview", job, "-o", (dir / "no-folder" / "p.png").string()},
             {"preview", job, "-o", dir.path().string()},
             {"cut", "--preview", png.string(), "--output", (dir / "out.bin").string()},
             {"cut", "--paper", "58"},
             {"cut", "--preview", png.string(), "--language", "klingon"},
             {"status", "--preview", png.string()},
         }) {
        const CtlOutcome o = Run(args);
        EXPECT_EQ(o.status, 2) << testing::PrintToString(args) << o.err;
        EXPECT_FALSE(o.err.empty());
        EXPECT_FALSE(std::filesystem::exists(png)) << testing::PrintToString(args);
    }
    EXPECT_FALSE(CaptureLeft());
}

struct ProgressCase {
    std::vector<std::string> args;
    std::size_t bytes; // of the file made for the case
    const char* line;  // the progress line's end figures, or "" for none
};

class SendProgress : public PreviewCommand, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(SendProgress, LineOnATerminalOnly)
{
    const ProgressCase& c = GetParam();
    const bool hex = std::find(c.args.begin(), c.args.end(), "--hex") != c.args.end();
    std::string content;
    for (std::size_t i = 0; i < c.bytes; ++i)
        content += hex ? "1B " : std::string(1, static_cast<char>('A' + i % 26));
    test::WriteFile(dir / "data", content);
    std::vector<std::string> args = {"send", "--file", (dir / "data").string(), "--output", (dir / "out").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());

    const CtlOutcome onTerminal = test::RunQuorlinctlOnTerminal(dir.path(), args);
    ASSERT_EQ(onTerminal.status, 0) << onTerminal.err;
    if (*c.line) {
        EXPECT_NE(onTerminal.err.find(c.line), std::string::npos) << onTerminal.err;
        EXPECT_TRUE(std::regex_search(onTerminal.err, std::regex(R"([0-9.]+ MB/s, [0-9]+:[0-9]{2} left)")))
            << onTerminal.err;
    } else {
        EXPECT_EQ(onTerminal.err.find("MB of"), std::string::npos) << onTerminal.err;
    }
    // Into a pipe or a file, never.
    const CtlOutcome piped = Run(args);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err.find("MB of"), std::string::npos) << piped.err;
}

INSTANTIATE_TEST_SUITE_P(Sends, SendProgress,
                         ::testing::Values(ProgressCase{{}, 3000000, "3.0 MB of 3.0 MB"},
                                           ProgressCase{{"--repeat", "3"}, 500000, "1.5 MB of 1.5 MB"},
                                           ProgressCase{{"--hex"}, 1200000, "1.2 MB of 1.2 MB"}, // a block in memory
                                           ProgressCase{{}, 900000, ""}),
                         [](const ::testing::TestParamInfo<ProgressCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

} // namespace
} // namespace quorlin
