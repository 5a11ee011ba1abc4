// The search and addressing packets, the list of printers, the lamp table and the command
// blocks: bytes in, bytes out.
#include "NetadminTestUtil.h"

#include "link/PrinterStatus.h"
#include "netadmin/AutoIpPacket.h"
#include "netadmin/MonitorLamps.h"
#include "netadmin/NetCommands.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorlin::netadmin {
namespace {

using test::Bytes;
using test::Hex;
using test::Letters;

TEST(AutoIpPacket, FindRequestIsTenLettersWithoutTerminator)
{
    EXPECT_EQ(Bytes(FindRequest()), "KD0001FIND");
}

struct ReplyCase {
    const char* name;
    std::string datagram;
    bool accepted;
};

class FoundReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(FoundReply, OnlyExactlyThirtyFourBytesWithTheHeadInAnyCase)
{
    const auto& c = GetParam();
    const auto entry = ParseFoundReply(test::Span(c.datagram));
    ASSERT_EQ(entry.has_value(), c.accepted);
    if (entry) {
        EXPECT_EQ(MacText(entry->mac), "00-1A-2B-3C-4D-5E");
    }
}

const std::string kBody = Hex("00 1a 2b 3c 4d 5e  aa 55  c0 a8 01 57  ff ff ff 00  c0 a8 01 01  8c 23  00");

INSTANTIATE_TEST_SUITE_P(Datagrams, FoundReply,
                         ::testing::Values(ReplyCase{"exact", "KD0001FOUND" + kBody, true},
                                           ReplyCase{"lower_case", "kd0001found" + kBody, true},
                                           ReplyCase{"mixed_case", "Kd0001fOuNd" + kBody, true},
                                           ReplyCase{"short_33", "KD0001FOUND" + kBody.substr(0, 22), false},
                                           ReplyCase{"long_35", "KD0001FOUND" + kBody + "x", false},
                                           ReplyCase{"other_verb", "KD0001FOUNE" + kBody, false},
                                           ReplyCase{"other_version", "KD0002FOUND" + kBody, false},
                                           // Digits have no case: 0x10 is not '0' with its case bit cleared.
                                           ReplyCase{"folded_digit",
                                                     "KD\x10"
                                                     "001FOUND" +
                                                         kBody,
                                                     false},
                                           ReplyCase{"request_echo", "KD0001FIND" + kBody + "x", false},
                                           ReplyCase{"empty", "", false}),
                         [](const auto& info) { return info.param.name; });

TEST(AutoIpPacket, ReplyFieldsAreReadFirstOctetFirstAndThePortLowByteFirst)
{
    const auto entry = ParseFoundReply(
        test::Span("KD0001FOUND" + Hex("02 51 0a 0f 01 0b  12 34  0a 0f 01 0b  ff ff 00 00  0a 0f 01 fe  8d 23  01")));
    ASSERT_TRUE(entry);
    EXPECT_EQ(FormatIpv4(entry->address), "10.15.1.11");
    EXPECT_EQ(FormatIpv4(entry->mask), "255.255.0.0");
    EXPECT_EQ(FormatIpv4(entry->gateway), "10.15.1.254");
    EXPECT_EQ(entry->port, 9101);
    EXPECT_TRUE(entry->dhcp);
    EXPECT_EQ(entry->reserved, (std::array<std::uint8_t, 2>{0x12, 0x34}));
}

TEST(AutoIpPacket, SaveRequestCarriesTheTargetMacNewAddressesAndAlwaysPort9100)
{
    AutoIpEntry target;
    target.mac = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    target.reserved = {0xaa, 0x55};
    target.port = 9101; // reported, and still not what the request carries
    AddressSettings settings{0xC0A80164, 0xFFFFFF00, 0xC0A80101, false};
    EXPECT_EQ(Bytes(SaveRequest(target, settings)),
              "KD0001SAVE" + Hex("00 1a 2b 3c 4d 5e  aa 55  c0 a8 01 64  ff ff ff 00  c0 a8 01 01  8c 23  00"));
    settings.dhcp = true;
    EXPECT_EQ(Bytes(SaveRequest(target, settings)).back(), '\x01');
}

TEST(AutoIpPacket, MacTextIsUpperCaseHexWithHyphensForAnyBytes)
{
    for (const auto& [mac, text] : {std::pair{MacAddress{0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, "FF-FF-FF-FF-FF-FF"},
                                    std::pair{MacAddress{0, 0, 0, 0, 0, 0}, "00-00-00-00-00-00"},
                                    std::pair{MacAddress{0x25, 0x73, 0x0a, 0x0d, 0x7b, 0x7d}, "25-73-0A-0D-7B-7D"}})
        EXPECT_EQ(MacText(mac), text);
}

AutoIpEntry Printer(std::uint8_t last, std::uint32_t address)
{
    AutoIpEntry e;
    e.mac = {0x02, 0x51, 0x00, 0x00, 0x00, last};
    e.address = address;
    return e;
}

TEST(AutoIpList, SortsByMacTextAndKeepsTheFirstReplyOfEachMac)
{
    AutoIpList list;
    EXPECT_EQ(list.Add(Printer(0x30, 1)), 0u);
    EXPECT_EQ(list.Add(Printer(0x0b, 2)), 0u);
    EXPECT_EQ(list.Add(Printer(0xa0, 3)), 2u);
    EXPECT_EQ(list.Add(Printer(0x0c, 4)), 1u);
    EXPECT_EQ(list.Add(Printer(0x30, 99)), std::nullopt); // the same MAC again
    std::vector<std::string> texts;
    for (const auto& e : list.Entries())
        texts.push_back(MacText(e.mac));
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));
    EXPECT_EQ(texts.size(), 4u);
    ASSERT_NE(list.Find(Printer(0x30, 0).mac), nullptr);
    EXPECT_EQ(list.Find(Printer(0x30, 0).mac)->address, 1u);
    EXPECT_EQ(list.Find(Printer(0x31, 0).mac), nullptr);
}

TEST(AutoIpList, StopsGrowingAtItsLimit)
{
    AutoIpList list;
    for (std::size_t i = 0; i < AutoIpList::kMaxEntries + 10; ++i) {
        AutoIpEntry e;
        e.mac = {0, 0, 0, 0, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)};
        list.Add(e);
    }
    EXPECT_EQ(list.Entries().size(), AutoIpList::kMaxEntries);
}

TEST(MonitorLamps, StatusBitsLightTheirLamps)
{
    const std::pair<const char*, const char*> cases[] = {
        {"00 00 00 00", "GGGGRGGGGG"},                                // drawer open: no pin signal
        {"08 00 00 00", "GGGGRGGGGR"},                                // offline
        {"04 60 0c 00", "RRGGGGGGRG"},                                // errors and paper out, drawer shut
        {"0c 80 00 00", "GGGGGGGGGR"},                                // b1 bit 7 touches nothing b0 drives
        {"0c 00 00 00", "GGGGGGGGGR"}, {"04 00 04 00", "GGGGGGGGRG"}, // either paper-out bit alone
        {"04 00 08 00", "GGGGGGGGRG"}, {"64 00 00 00", "GGGGGRGRGG"}, // feed button and cover open
        {"04 00 01 00", "GGGRGGGGGG"}, {"04 08 00 00", "GGGGGGRGGG"}, // paper near end, cutter error
        {"ff ff ff ff", "RRGRGRRRRR"},
    };
    for (const auto& [bytes, lamps] : cases)
        EXPECT_EQ(Letters(LampsForStatus(StatusValue(test::Span(Hex(bytes))))), lamps) << bytes;
}

TEST(MonitorLamps, AnswersAreReadBigEndianWithMissingBytesZero)
{
    EXPECT_EQ(StatusValue(test::Span(Hex("12 34 56 78 9a"))), 0x12345678u);
    EXPECT_EQ(StatusValue(test::Span(Hex("08"))), 0x08000000u);
    EXPECT_EQ(StatusValue({}), 0u);
}

TEST(MonitorLamps, AnOpeningWindowDrawsOnlyWhatTheStoredStatusMarks)
{
    EXPECT_EQ(Letters(LampsAtOpen(0)), "----------");
    EXPECT_EQ(Letters(LampsAtOpen(0x0C600C00)), "RR--G---RR");
}

TEST(NetCommands, BlocksAreTheVendorSettingsByteForByte)
{
    const std::uint32_t address = 0xC0A80164; // 192.168.1.100
    const std::pair<std::string, const char*> cases[] = {
        {SetAddressCommand(address), "1f 1b 1f 22 c0 a8 01 64"},
        {SetAddressPortCommand(address), "1f 1b 1f 91 00 49 50 c0 a8 01 64"},
        {SetIdCommand(0x01020304), "1f 1b 1f 33 01 02 03 04 00"},
        {SetIdCommand(0), "1f 1b 1f 33 00 00 00 00 00"},
        {SetIdPortCommand(0x01020304), "1f 1b 1f 91 00 49 44 00 77 01 02 03 04 00"},
        {DhcpCommand(true), "1f 1b 1f 91 00 49 fa 01 5a c0 a8 7b 64 ff ff ff 00 c0 a8 7b 01"},
        {DhcpCommand(false), "1f 1b 1f 91 00 49 fa 00 5a c0 a8 7b 64 ff ff ff 00 c0 a8 7b 01"},
    };
    for (const auto& [block, hex] : cases)
        EXPECT_EQ(block, Hex(hex)) << hex;
}

} // namespace
} // namespace quorlin::netadmin
