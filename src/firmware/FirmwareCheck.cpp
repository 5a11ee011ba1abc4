#include "firmware/FirmwareCheck.h"

#include "firmware/FirmwareModels.h"
#include "firmware/FirmwareWire.h"

#include <algorithm>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorlin::firmware {

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::string_view kShortMagic = "Tez";
constexpr std::string_view kTaggedMagic = "KDMO";

// Short-header file: "Tez", a type byte, the payload length H = L - 12, the payload from 8.
constexpr std::size_t kShortDataStart = 8;
constexpr std::size_t kShortOverhead = 12;
// Tagged file: the masked text length at 48, the text from 52, then the first check value, the
// payload length and the payload: 64 bytes besides the text and the payload.
constexpr std::size_t kTaggedSumStart = 8;
constexpr std::size_t kTaggedTextLength = 48;
constexpr std::size_t kTaggedText = 52;
constexpr std::size_t kTaggedOverhead = 64;
// Long-header file: type, 104-byte header, payload length at 108, payload sum at 112.
constexpr std::size_t kLongLength = 108;
constexpr std::size_t kLongSum = 112;
constexpr std::size_t kLongDataStart = 116;

constexpr std::size_t kTrailerSize = 4;

bool StartsWith(Bytes file, std::string_view magic)
{
    return std::equal(magic.begin(), magic.end(), file.begin(),
                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

CheckResult Fail(CheckFailure why)
{
    return {why, {}};
}

CheckResult Pass(FirmwareLayout layout)
{
    return {CheckFailure::None, std::move(layout)};
}

std::uint32_t Trailer(Bytes file)
{
    return ReadLe32(file, file.size() - kTrailerSize);
}

CheckResult CheckShortHeader(Bytes file)
{
    const std::size_t length = file.size();
    const std::uint32_t payload = ReadLe32(file, 4);
    if (payload != length - kShortOverhead)
        return Fail(CheckFailure::ShortLength);
    const std::uint32_t trailer = Trailer(file);
    // The trailer is either sum; the word sum takes the whole words of the payload.
    const PayloadSums sums = SumPayload(file.subspan(kShortDataStart, payload));
    if (sums.bytes != trailer && sums.words != trailer)
        return Fail(CheckFailure::ShortSum);
    return Pass({FirmwareKind::ShortHeader, kShortDataStart, payload, trailer, {}});
}

CheckResult CheckTagged(Bytes file)
{
    const std::uint64_t length = file.size();
    std::uint32_t textLength = 0;
    for (std::size_t i = 0; i < 4; ++i)
        textLength |= static_cast<std::uint32_t>(file[kTaggedTextLength + i] ^ kTextMask) << (8 * i);
    // 64-bit sums: a text length near 2^32 must not wrap round to a small offset.
    if (kTaggedText + std::uint64_t{textLength} >= length || kTaggedOverhead + std::uint64_t{textLength} > length)
        return Fail(CheckFailure::TaggedBounds);
    const std::size_t n = textLength;
    if (ByteSum(file.subspan(kTaggedSumStart, kTaggedText + n - kTaggedSumStart)) != ReadLe32(file, kTaggedText + n))
        return Fail(CheckFailure::TaggedHeaderSum);
    const std::size_t dataStart = kTaggedText + n + 8;
    const std::uint32_t payload = ReadLe32(file, dataStart - 4);
    if (payload != length - n - kTaggedOverhead)
        return Fail(CheckFailure::TaggedLength);
    if (payload == 0)
        return Fail(CheckFailure::TaggedEmptyPayload);
    const std::uint32_t trailer = Trailer(file);
    if (ByteSum(file.subspan(dataStart, payload)) != trailer)
        return Fail(CheckFailure::TaggedPayloadSum);

    ModelListProblem problem = ModelListProblem::None;
    auto models = ModelListFromText(UnmaskText(file.subspan(kTaggedText, n)), problem);
    if (problem == ModelListProblem::NoTag)
        return Fail(CheckFailure::TaggedNoModelTag);
    if (problem == ModelListProblem::NoMcu)
        return Fail(CheckFailure::TaggedNoMcu);
    return Pass({FirmwareKind::Tagged, dataStart, payload, trailer, std::move(models)});
}

CheckResult CheckLongHeader(Bytes file)
{
    if (std::any_of(file.begin(), file.begin() + 4, [](std::uint8_t b) { return b == 0; }))
        return Fail(CheckFailure::LongType);
    const std::uint32_t payload = ReadLe32(file, kLongLength);
    if (payload != file.size() - kLongDataStart)
        return Fail(CheckFailure::LongLength);
    const std::uint32_t sum = ReadLe32(file, kLongSum);
    if (ByteSum(file.subspan(kLongDataStart)) != sum)
        return Fail(CheckFailure::LongSum);
    return Pass({FirmwareKind::LongHeader, kLongDataStart, payload, sum, {}});
}

struct FailureText {
    CheckFailure failure;
    const char* text;
};

constexpr FailureText kFailureTexts[] = {
    {CheckFailure::None, "The file is a valid firmware file"},
    {CheckFailure::Unchecked, "The file has not been checked"},
    {CheckFailure::Size, "The file is not between 4096 and 1073741824 bytes long"},
    {CheckFailure::ShortLength, "The payload length does not match the file length"},
    {CheckFailure::ShortSum, "The trailer matches neither the byte sum nor the word sum of the payload"},
    {CheckFailure::TaggedBounds, "The text length points past the end of the file"},
    {CheckFailure::TaggedHeaderSum, "The header check value does not match"},
    {CheckFailure::TaggedLength, "The payload length does not match the file length"},
    {CheckFailure::TaggedEmptyPayload, "The payload is empty"},
    {CheckFailure::TaggedPayloadSum, "The trailer does not match the byte sum of the payload"},
    {CheckFailure::TaggedNoModelTag, "The file names no printer models"},
    {CheckFailure::TaggedNoMcu, "The model list has no MCU tag"},
    {CheckFailure::LongType, "The file type contains a zero byte"},
    {CheckFailure::LongLength, "The payload length does not match the file length"},
    {CheckFailure::LongSum, "The payload check does not match the byte sum of the payload"},
};

} // namespace

CheckResult CheckFirmware(std::span<const std::uint8_t> file)
{
    if (file.size() < kMinFirmwareSize || file.size() > kMaxFirmwareSize)
        return Fail(CheckFailure::Size);
    // A whole magic decides the layout; a file that fails it is not tried as long-header.
    if (StartsWith(file, kShortMagic))
        return CheckShortHeader(file);
    if (StartsWith(file, kTaggedMagic))
        return CheckTagged(file);
    return CheckLongHeader(file);
}

const char* DescribeCheckFailure(CheckFailure failure)
{
    for (const auto& row : kFailureTexts)
        if (row.failure == failure)
            return row.text;
    return "";
}

PayloadSums SumPayload(std::span<const std::uint8_t> bytes)
{
    std::uint64_t byteSum = 0;
    std::uint32_t wordSum = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // One pass over memory for both sums. PSADBW adds eight bytes into a 64-bit lane in one
    // step (64-bit lanes cannot overflow on a file of at most 2^30 bytes); the words add up in
    // 32-bit lanes, which wrap just as the word sum does. Four blocks in flight keep the loop at
    // memory speed.
    const __m128i zero = _mm_setzero_si128();
    __m128i bytesAcc[4] = {zero, zero, zero, zero};
    __m128i wordsAcc[4] = {zero, zero, zero, zero};
    for (; i + 64 <= bytes.size(); i += 64)
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i + 16 * k));
            bytesAcc[k] = _mm_add_epi64(bytesAcc[k], _mm_sad_epu8(v, zero));
            wordsAcc[k] = _mm_add_epi32(wordsAcc[k], v);
        }
    const __m128i b = _mm_add_epi64(_mm_add_epi64(bytesAcc[0], bytesAcc[1]), _mm_add_epi64(bytesAcc[2], bytesAcc[3]));
    byteSum = static_cast<std::uint64_t>(_mm_cvtsi128_si64(b)) +
              static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(b, b)));
    alignas(16) std::uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes),
                    _mm_add_epi32(_mm_add_epi32(wordsAcc[0], wordsAcc[1]), _mm_add_epi32(wordsAcc[2], wordsAcc[3])));
    wordSum = lanes[0] + lanes[1] + lanes[2] + lanes[3];
#endif
    for (std::size_t w = i; w + 4 <= bytes.size(); w += 4)
        wordSum += ReadLe32(bytes, w);
    for (; i < bytes.size(); ++i)
        byteSum += bytes[i];
    return {static_cast<std::uint32_t>(byteSum), wordSum};
}

std::uint32_t ByteSum(std::span<const std::uint8_t> bytes)
{
    return SumPayload(bytes).bytes;
}

std::uint32_t WordSum(std::span<const std::uint8_t> bytes)
{
    return SumPayload(bytes).words;
}

std::uint32_t ReadLe32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

} // namespace quorlin::firmware
