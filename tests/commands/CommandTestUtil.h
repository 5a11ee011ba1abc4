#pragma once

#include "commands/CommandResult.h"
#include "console/Composer.h"
#include "support/Hex.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quorlin::commands::test {

using quorlin::test::Hex;

// The blocks of a result that must not be refused.
inline std::vector<std::string> BlocksOf(const Built& built)
{
    EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.refusal().key);
    std::vector<std::string> blocks;
    for (const Block& block : built.blocks())
        blocks.push_back(block.bytes);
    return blocks;
}

// Spaced upper-case hexadecimal, so that a failing comparison shows the bytes.
inline std::string Spaced(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty())
            out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

// A builder's one result against the expected blocks, each written in hexadecimal.
struct BlockCase {
    const char* name;
    Built built;
    std::vector<const char*> hex;
};

inline void ExpectBlocks(const BlockCase& c)
{
    SCOPED_TRACE(c.name);
    const auto blocks = BlocksOf(c.built);
    ASSERT_EQ(blocks.size(), c.hex.size());
    for (std::size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(Spaced(blocks[i]), Spaced(Hex(c.hex[i]))) << "block " << i;
}

// A refused result: no blocks, and the refusal names the field.
inline void ExpectRefused(const Built& built, std::string_view field, std::string_view key = {})
{
    ASSERT_FALSE(built.ok()) << "not refused: " << Spaced(built.joined());
    EXPECT_TRUE(built.blocks().empty());
    EXPECT_EQ(built.refusal().field, field);
    if (!key.empty()) {
        EXPECT_EQ(built.refusal().key, key);
    }
}

} // namespace quorlin::commands::test
