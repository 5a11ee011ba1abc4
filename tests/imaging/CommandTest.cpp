// The byte buffer of printer commands and the two logo download commands.
#include "imaging/ImageCommand.h"

#include "TestPictures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using quorlin::vesk::BaseCommand;
using quorlin::vesk::ImageCommand;
using namespace quorlin::test;
using Bytes = std::vector<std::uint8_t>;

TEST(BaseCommand, AppendOperations)
{
    TempDir dir;
    WriteBytes(dir / "raw.bin", {0x1B, 0x00, 0x40});
    const std::uint8_t abc[] = {0xA, 0xB, 0xC};
    BaseCommand cmd;
    cmd.append(abc, 3)
        .append(nullptr, 5)
        .appendByte(0x1234)
        .appendReversed(abc, 3)
        .appendReversed(nullptr, 2)
        .appendString(std::string_view("a\0b", 3), true)
        .appendString("c", false)
        .appendFile(dir / "raw.bin")
        .appendFile(dir / "missing.bin");
    EXPECT_EQ(cmd.bytes(), (Bytes{0xA, 0xB, 0xC, 0x34, 0xC, 0xB, 0xA, 'a', 0, 'b', 0, 'c', 0x1B, 0x00, 0x40}));
}

TEST(BaseCommand, AppendHex)
{
    const std::pair<const char*, Bytes> cases[] = {
        {"1b 40 7", {0x1B, 0x40, 0x07}},
        {"1B4G", {0x1B}},                 // stops at G and drops the pending 4
        {"1b 00 40", {0x1B, 0x00, 0x40}}, // a zero byte is data, not the end
        {"aBc", {0xAB, 0x0C}},
        {"  1 2  ", {0x01, 0x02}},
        {"1d5630,41", {0x1D, 0x56, 0x30}},
        {"", {}},
    };
    for (const auto& [text, expected] : cases) {
        BaseCommand cmd;
        cmd.appendHex(text);
        EXPECT_EQ(cmd.bytes(), expected) << '"' << text << '"';
    }
}

// FS q logo header for a picture of w x h dots: xL xH yL yH in units of 8 dots.
Bytes LogoHeader(int w, int h)
{
    const int x = (w + 7) / 8, y = (h + 7) / 8;
    return {std::uint8_t(x & 0xFF), std::uint8_t(x >> 8), std::uint8_t(y & 0xFF), std::uint8_t(y >> 8)};
}

TEST(ImageCommand, LogoSetLeavesOutWhatDoesNotLoad)
{
    TempDir dir;
    const auto first = WriteBmp(dir / "a.bmp", 16, 8, Black);
    const auto third = WriteBmp(dir / "c.bmp", 8, 10, Black);
    WriteBytes(dir / "b.bmp", {'B', 'M', 1, 2, 3});
    ImageCommand cmd;
    std::vector<std::string> skipped;
    EXPECT_EQ(cmd.appendLogoSet({first, (dir / "b.bmp").string(), third}, 576, &skipped), 2);
    Bytes expected{0x1C, 0x71, 0x02};
    const Bytes a = LogoHeader(16, 8), c = LogoHeader(8, 10);
    expected.insert(expected.end(), a.begin(), a.end());
    expected.insert(expected.end(), 16, 0xFF); // 16 columns of one black band
    expected.insert(expected.end(), c.begin(), c.end());
    for (int x = 0; x < 8; ++x)
        expected.insert(expected.end(), {0xFF, 0xC0});
    EXPECT_EQ(cmd.bytes(), expected);
    EXPECT_EQ(skipped, std::vector<std::string>{(dir / "b.bmp").string()});
}

TEST(ImageCommand, EmptyLogoSetIsTheBareCommand)
{
    TempDir dir;
    ImageCommand none, failing;
    EXPECT_EQ(none.appendLogoSet({}, 576), 0);
    EXPECT_EQ(none.bytes(), (Bytes{0x1C, 0x71, 0x00}));
    EXPECT_EQ(failing.appendLogoSet({(dir / "x.bmp").string(), (dir / "y.gif").string()}, 576), 0);
    EXPECT_EQ(failing.bytes(), (Bytes{0x1C, 0x71, 0x00}));
}

TEST(ImageCommand, LogoSetScalesToMaximumWidth)
{
    TempDir dir;
    ImageCommand cmd;
    ASSERT_EQ(cmd.appendLogoSet({WriteBmp(dir / "w.bmp", 600, 300, Black)}, 576), 1);
    ASSERT_EQ(cmd.bytes().size(), 3u + 4u + 20736u);
    EXPECT_EQ(Bytes(cmd.bytes().begin() + 3, cmd.bytes().begin() + 7), (Bytes{72, 0, 36, 0}));
}

TEST(ImageCommand, NvGraphicDefinition)
{
    TempDir dir;
    ImageCommand cmd;
    ASSERT_EQ(cmd.appendNvGraphic(WriteBmp(dir / "nv.bmp", 384, 100, Black), 0x120, 0x41),
              ImageCommand::NvResult::Appended);
    const Bytes header{0x1D, 0x28, 0x4C, 0x8B, 0x13, 0x30, 0x43, 0x30, 0x20, 0x41, 0x01, 0x80, 0x01, 0x68, 0x00, 0x31};
    ASSERT_EQ(cmd.bytes().size(), header.size() + 4992);
    EXPECT_EQ(Bytes(cmd.bytes().begin(), cmd.bytes().begin() + 16), header);
    // 100 black rows of 48 bytes, then 4 white rows.
    EXPECT_EQ(std::count(cmd.bytes().begin() + 16, cmd.bytes().end(), 0xFF), 4800);
    EXPECT_EQ(std::count(cmd.bytes().end() - 192, cmd.bytes().end(), 0x00), 192);
}

TEST(ImageCommand, NvGraphicAppendsNothingWhenItCannot)
{
    TempDir dir;
    ImageCommand cmd;
    EXPECT_EQ(cmd.appendNvGraphic((dir / "missing.png").string(), 32, 32), ImageCommand::NvResult::Undecodable);
    // 1000 x 600 dots need 75 000 bytes, more than the 16-bit parameter count can say.
    EXPECT_EQ(cmd.appendNvGraphic(WriteBmp(dir / "big.bmp", 1000, 600, Black), 32, 32),
              ImageCommand::NvResult::TooLarge);
    EXPECT_TRUE(cmd.bytes().empty());
}

} // namespace
