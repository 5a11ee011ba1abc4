// quorlinctl's composer options of `send` and the one-press test commands, checked on the bytes
// they write to an --output file.
#include "console/Settings.h"
#include "support/RunCtl.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>

namespace quorlin {
namespace {

using namespace std::string_literals;

class PrinterTestCommand : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path out = dir / "printer.bin";

    // Runs quorlinctl with --output; the exit status, standard error in `err`.
    int Run(std::vector<std::string> args, std::string* err = nullptr)
    {
        args.insert(args.begin() + 1, {"--output", out.string()});
        const test::CtlOutcome outcome = test::RunQuorlinctl(dir.path(), std::move(args));
        if (err)
            *err = outcome.err;
        return outcome.status;
    }

    std::string Written() { return std::filesystem::exists(out) ? test::ReadFile(out) : std::string(); }
};

TEST_F(PrinterTestCommand, SendFollowsTheComposerRules)
{
    ASSERT_EQ(Run({"send", "--repeat", "3", "--number", "AB"}), 0);
    EXPECT_EQ(Written(), "No.1\r\nABNo.2\r\nABNo.3\r\nAB");
    std::filesystem::remove(out);
    ASSERT_EQ(Run({"send", "--hex", "1B 40 0A"}), 0);
    ASSERT_EQ(Run({"send", "--codepage", "950", "繁"}), 0);
    EXPECT_EQ(Written(), "\x1B\x40\x0A\xC1\x63"s);
    std::filesystem::remove(out);
    ASSERT_EQ(Run({"send", "--stamp", "x"}), 0);
    const std::string stamped = Written();
    ASSERT_EQ(stamped.size(), 1 + 2 * (2 + 19 + 2)); // x, then "\r\n" date "\r\n" two bytes a character
    EXPECT_EQ(stamped.substr(0, 5), "x\r\0\n\0"s);
}

TEST_F(PrinterTestCommand, BadSendInputExitsWithTwoAndSendsNothing)
{
    std::string err;
    EXPECT_EQ(Run({"send", "--hex", "1B,40"}, &err), 2);
    EXPECT_NE(err.find("Hexadecimal character input Error!"), std::string::npos) << err;
    for (const auto& args : std::vector<std::vector<std::string>>{{"send", "--hex", " "},
                                                                  {"send", "--codepage", "12345", "x"},
                                                                  {"send", "--codepage", "abc", "x"},
                                                                  {"send", "--repeat", "-1", "x"},
                                                                  {"send", "--repeat"},
                                                                  {"traditional", "--class", "57"},
                                                                  {"drawer", "extra"}})
        EXPECT_EQ(Run(args), 2) << testing::PrintToString(args);
    EXPECT_EQ(Written(), "");
}

struct QuickCase {
    std::vector<std::string> args;
    std::string bytes;
};

class QuickCommand : public PrinterTestCommand, public ::testing::WithParamInterface<QuickCase> {};

TEST_P(QuickCommand, WritesItsBytes)
{
    ASSERT_EQ(Run(GetParam().args), 0);
    EXPECT_EQ(Written(), GetParam().bytes);
}

std::string Sample(const char* name)
{
    return ReadFileBytes(std::filesystem::path(QUORLIN_SOURCE_DIR) / "data/Text_Sample" / name);
}

const std::string kCut = "\x1D\x56\x42\x00\x0A\x0A\x00"s;

INSTANTIATE_TEST_SUITE_P(Commands, QuickCommand,
                         ::testing::Values(QuickCase{{"drawer"}, "\x1B\x70\x00\x1E\xFF\x00"s}, QuickCase{{"cut"}, kCut},
                                           QuickCase{{"selftest"}, "\x1F\x1B\x1F\x67\x00"s},
                                           QuickCase{{"factory-reset"}, "\x1F\x1B\x1F\x11\x11\x00"s},
                                           QuickCase{{"traditional", "--class", "76"},
                                                     Sample("Traditional_76.kwp") + kCut},
                                           QuickCase{{"traditional"}, Sample("Traditional_80.kwp") + kCut}),
                         [](const ::testing::TestParamInfo<QuickCase>& info) {
                             std::string name;
                             for (const std::string& arg : info.param.args)
                                 for (char c : arg)
                                     name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace
} // namespace quorlin
