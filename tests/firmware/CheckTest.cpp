// The file check on files built byte by byte: each layout, each rule that refuses a file, and
// the edges of sizes, magics and the model list.
#include "HandBuilt.h"

#include "firmware/FirmwareCheck.h"
#include "firmware/FirmwareModels.h"
#include "firmware/FirmwareWire.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <functional>

namespace quorlin::firmware::test {
namespace {

using ::testing::ElementsAre;

const std::string kModels = "KDMOAppMMCU:P58,P80KDMOApp";

TEST(FirmwareCheck, ShortHeaderGivesItsValues)
{
    const File file = ShortHeader(5000);
    const CheckResult r = CheckFirmware(file);
    ASSERT_TRUE(r.ok()) << DescribeCheckFailure(r.failure);
    EXPECT_EQ(r.layout.kind, FirmwareKind::ShortHeader);
    EXPECT_EQ(r.layout.dataStart, 8u);
    EXPECT_EQ(r.layout.payloadLength, 5000u - 12);
    EXPECT_EQ(r.layout.trailer, PlainByteSum(file, 8, 4996));
    EXPECT_TRUE(r.layout.models.empty());
}

TEST(FirmwareCheck, TaggedGivesDataStartAndModelList)
{
    // The masked text, then the first check value, P, and the payload at 60 + N.
    const File file = Tagged(6000, kModels);
    const CheckResult r = CheckFirmware(file);
    ASSERT_TRUE(r.ok()) << DescribeCheckFailure(r.failure);
    EXPECT_EQ(r.layout.kind, FirmwareKind::Tagged);
    EXPECT_EQ(r.layout.dataStart, 60 + kModels.size());
    EXPECT_EQ(r.layout.payloadLength, 6000 - kModels.size() - 64);
    EXPECT_THAT(r.layout.models, ElementsAre("P58", "P80"));
}

TEST(FirmwareCheck, LongHeaderGivesItsValues)
{
    const File file = LongHeader(4096);
    const CheckResult r = CheckFirmware(file);
    ASSERT_TRUE(r.ok()) << DescribeCheckFailure(r.failure);
    EXPECT_EQ(r.layout.kind, FirmwareKind::LongHeader);
    EXPECT_EQ(r.layout.dataStart, 116u);
    EXPECT_EQ(r.layout.payloadLength, 4096u - 116);
    EXPECT_EQ(r.layout.trailer, PlainByteSum(file, 116, 4096));
}

struct Case {
    const char* name;
    std::function<File()> make;
    CheckFailure expected; // None: passes
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

File Flip(File file, std::size_t at)
{
    file[at] ^= 0x01;
    return file;
}

File WithLe32(File file, std::size_t at, std::uint32_t value)
{
    PutLe32(file, at, value);
    return file;
}

// A tagged file whose masked text length is `n` (the text itself stays as built).
File TaggedClaimingText(std::uint32_t n)
{
    File file = Tagged(4096, kModels);
    PutLe32(file, 48, n);
    for (std::size_t i = 48; i < 52; ++i)
        file[i] ^= kTextMask;
    return file;
}

const std::size_t kN = kModels.size();

const Case kCases[] = {
    {"4095 bytes", [] { return ShortHeader(4095); }, CheckFailure::Size},
    {"4096 bytes", [] { return ShortHeader(4096); }, CheckFailure::None},
    {"empty", [] { return File{}; }, CheckFailure::Size},
    {"short: word-sum trailer", [] { return ShortHeader(4096, true); }, CheckFailure::None},
    {"short: length field L - 11", [] { return WithLe32(ShortHeader(4096), 4, 4096 - 11); }, CheckFailure::ShortLength},
    {"short: length field L - 13", [] { return WithLe32(ShortHeader(4096), 4, 4096 - 13); }, CheckFailure::ShortLength},
    {"short: payload changed", [] { return Flip(ShortHeader(4096), 100); }, CheckFailure::ShortSum},
    {"short: word-sum payload changed", [] { return Flip(ShortHeader(4096, true), 100); }, CheckFailure::ShortSum},
    {"tagged", [] { return Tagged(4096, kModels); }, CheckFailure::None},
    {"tagged: header byte changed", [] { return Flip(Tagged(4096, kModels), 20); }, CheckFailure::TaggedHeaderSum},
    {"tagged: text byte changed", [] { return Flip(Tagged(4096, kModels), 60); }, CheckFailure::TaggedHeaderSum},
    {"tagged: first check value changed", [] { return Flip(Tagged(4096, kModels), 52 + kN); },
     CheckFailure::TaggedHeaderSum},
    {"tagged: payload length L - N - 63", [] { return WithLe32(Tagged(4096, kModels), 56 + kN, 4096 - kN - 63); },
     CheckFailure::TaggedLength},
    {"tagged: payload changed (kept layout refused)", [] { return Flip(Tagged(4096, kModels), 60 + kN + 5); },
     CheckFailure::TaggedPayloadSum},
    {"tagged: trailer changed", [] { return Flip(Tagged(4096, kModels), 4095); }, CheckFailure::TaggedPayloadSum},
    {"tagged: empty payload", [] { return Tagged(4096, kModels + std::string(4096 - 64 - kN, ' ')); },
     CheckFailure::TaggedEmptyPayload},
    {"tagged: text length unmasked in the file", [] { return WithLe32(Tagged(4096, kModels), 48, kN); },
     CheckFailure::TaggedBounds},
    {"tagged: text reaching the end", [] { return TaggedClaimingText(4096 - 52); }, CheckFailure::TaggedBounds},
    {"tagged: text leaving no room for its fields", [] { return TaggedClaimingText(4096 - 60); },
     CheckFailure::TaggedBounds},
    {"tagged: text length near 2^32", [] { return TaggedClaimingText(0xFFFFFFF0u); }, CheckFailure::TaggedBounds},
    {"tagged: no model tag", [] { return Tagged(4096, "KDMOAppXMCU:P58"); }, CheckFailure::TaggedNoModelTag},
    {"tagged: list text without MCU", [] { return Tagged(4096, "KDMOAppMP58,P80KDMOApp"); }, CheckFailure::TaggedNoMcu},
    {"tagged: MCU only after the list ends", [] { return Tagged(4096, "KDMOAppMP58KDMOAppVMCU"); },
     CheckFailure::TaggedNoMcu},
    {"long", [] { return LongHeader(4096); }, CheckFailure::None},
    {"long: first byte zero", [] { return LongHeader(4096, std::string_view("\0L80", 4)); }, CheckFailure::LongType},
    {"long: second byte zero",
     [] {
         return LongHeader(4096, std::string_view("Q\0"
                                                  "80",
                                                  4));
     },
     CheckFailure::LongType},
    {"long: fourth byte zero", [] { return LongHeader(4096, std::string_view("QL8\0", 4)); }, CheckFailure::LongType},
    {"long: length field L - 115", [] { return WithLe32(LongHeader(4096), 108, 4096 - 115); },
     CheckFailure::LongLength},
    {"long: payload changed", [] { return Flip(LongHeader(4096), 3000); }, CheckFailure::LongSum},
    // The first letter of a magic alone leaves the file to the long-header check...
    {"long: type Tex1", [] { return LongHeader(4096, "Tex1"); }, CheckFailure::None},
    {"long: type KDM1", [] { return LongHeader(4096, "KDM1"); }, CheckFailure::None},
    // ...but a whole magic decides, and a file failing that layout is not tried again.
    {"long layout under Tez", [] { return LongHeader(4096, "Tez1"); }, CheckFailure::ShortLength},
    {"long layout under KDMO", [] { return LongHeader(4096, "KDMO"); }, CheckFailure::TaggedBounds},
};

class CheckCases : public ::testing::TestWithParam<Case> {};

TEST_P(CheckCases, Outcome)
{
    const File file = GetParam().make();
    const CheckResult r = CheckFirmware(file);
    EXPECT_EQ(r.failure, GetParam().expected)
        << "got: " << DescribeCheckFailure(r.failure) << "\nwanted: " << DescribeCheckFailure(GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Files, CheckCases, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char c : std::string_view(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

TEST(FirmwareCheck, SumsMatchPlainLoopsAtEveryTailLength)
{
    File bytes(4099);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(0xFF - i * 7);
    for (const std::size_t length : {0, 1, 3, 4, 63, 64, 65, 127, 130, 4096, 4099}) {
        const File part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        std::uint32_t words = 0;
        for (std::size_t i = 0; i + 4 <= length; i += 4)
            words += part[i] | part[i + 1] << 8 | part[i + 2] << 16 | static_cast<std::uint32_t>(part[i + 3]) << 24;
        const PayloadSums sums = SumPayload(part);
        EXPECT_EQ(sums.bytes, PlainByteSum(part, 0, length)) << length;
        EXPECT_EQ(sums.words, words) << length;
    }
}

TEST(FirmwareCheck, FileOverTheLimitIsRefusedUnread)
{
    // A mapping the check must not touch: its pages are never provided.
    const std::size_t size = kMaxFirmwareSize + 1;
    void* map = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    const std::span<const std::uint8_t> file(static_cast<const std::uint8_t*>(map), size);
    EXPECT_EQ(CheckFirmware(file).failure, CheckFailure::Size);
    ::munmap(map, size);
}

TEST(FirmwareCheck, NewCheckReplacesTheKind)
{
    // Nothing of an earlier file survives into the next check.
    const File tagged = Tagged(4096, kModels);
    const File plain = ShortHeader(4096);
    ASSERT_EQ(CheckFirmware(tagged).layout.kind, FirmwareKind::Tagged);
    const CheckResult r = CheckFirmware(plain);
    EXPECT_EQ(r.layout.kind, FirmwareKind::ShortHeader);
    EXPECT_TRUE(r.layout.models.empty());
    EXPECT_FALSE(CheckFirmware(Flip(tagged, 60 + kN + 5)).ok());
}

struct ListCase {
    std::string text;
    ModelListProblem problem;
    std::vector<std::string> models;
};

TEST(ModelList, FromText)
{
    const ListCase cases[] = {
        {"KDMOAppMMCU:P58,P80KDMOApp", ModelListProblem::None, {"P58", "P80"}},
        {"KDMOAppMMCU:P58,P80", ModelListProblem::None, {"P58", "P80"}},
        {"headKDMOAppMMCU:P58:V1,P80:V1KDMOAppVx,y", ModelListProblem::None, {"P58:V1", "P80:V1"}},
        {"KDMOAppMMCU:P58,P80,", ModelListProblem::None, {"P58", "P80", ""}},
        {"KDMOAppMMCU", ModelListProblem::None, {""}},
        {"KDMOAppMMCU:", ModelListProblem::None, {""}},
        {"KDMOAppMXMCU,P58", ModelListProblem::None, {"", "P58"}},
        {"KDMOAppMMCU:AKDMOAppMMCU:B", ModelListProblem::None, {"A"}},
        {"KDMOAppMP58,P80", ModelListProblem::NoMcu, {}},
        {"KDMOAppP58,MCU", ModelListProblem::NoTag, {}},
        {"", ModelListProblem::NoTag, {}},
    };
    for (const auto& c : cases) {
        ModelListProblem problem = ModelListProblem::NoTag;
        const auto models = ModelListFromText(c.text, problem);
        EXPECT_EQ(problem, c.problem) << c.text;
        EXPECT_EQ(models, c.models) << c.text;
    }
}

TEST(ModelList, ZeroBytesOfTheTextAreDropped)
{
    // A text byte equal to the mask unmasks to zero and is left out, even inside a tag.
    const char raw[] = "KDMO\0AppMMCU:P5\0"
                       "8,\xE9";
    const std::string text(raw, sizeof raw - 1);
    const CheckResult r = CheckFirmware(Tagged(4096, text));
    ASSERT_TRUE(r.ok()) << DescribeCheckFailure(r.failure);
    EXPECT_THAT(r.layout.models, ElementsAre("P58", "\xE9"));
}

std::vector<std::uint8_t> Masked(std::string_view text)
{
    std::vector<std::uint8_t> out;
    for (const char c : text)
        out.push_back(static_cast<std::uint8_t>(c) ^ kTextMask);
    return out;
}

TEST(ModelReply, Decoding)
{
    EXPECT_EQ(DecodeModelReply(Masked("xx{FW:2.1,*P80:V1}tail")), "FW:2.1,*P80:V1");
    EXPECT_EQ(DecodeModelReply(Masked("ab}{P80}")), "");
    EXPECT_EQ(DecodeModelReply(Masked("{A{B}C}")), "A{B");
    EXPECT_EQ(DecodeModelReply(Masked(std::string_view("{A\0B", 4))), "AB");
    EXPECT_EQ(DecodeModelReply(Masked("no braces")), "");
}

TEST(ModelReply, EntriesWithStarAndColonMustBeListed)
{
    const std::vector<std::string> list = {"P58:V1", "*P80:V1", "P76"};
    EXPECT_EQ(UnlistedModel("FW:2.1,*P80:V1", list), std::nullopt);
    EXPECT_EQ(UnlistedModel("*P*58:V1:rev", list), std::nullopt);
    EXPECT_EQ(UnlistedModel("*P76:", list), std::nullopt);
    EXPECT_EQ(UnlistedModel("P99:V1,*P99,Q", list), std::nullopt); // no "*" or no ":": ignored
    EXPECT_EQ(UnlistedModel("*P58:V2", list), "*P58:V2");
    EXPECT_EQ(UnlistedModel("*P80:V1,*P99:V1", list), "*P99:V1");
    EXPECT_EQ(UnlistedModel("*P80:V1", {}), "*P80:V1");
}

} // namespace
} // namespace quorlin::firmware::test
