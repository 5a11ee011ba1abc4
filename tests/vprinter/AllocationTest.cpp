// A header that announces gigabytes must not make the printer reserve them: every allocation
// stays in proportion to the bytes that actually arrived, watched through the program's own
// operator new.
#include "VprinterTestUtil.h"

#include "Font.h"
#include "support/AllocationWatch.h"

#include <gtest/gtest.h>

namespace quorlin::vprinter::test {
namespace {

TEST(Allocation, HostileHeadersReserveNothingBeyondWhatArrived)
{
    (void)Font::Default(); // the font is loaded once per process, before measuring
    const std::string headers[] = {
        Hex("1d 76 30 00 ff ff ff ff"),                         // GS v 0, 65535 x 65535 bytes
        Hex("1d 38 4c ff ff ff ff 30 43"),                      // GS 8 L, 4 GiB of parameters
        Hex("1d 28 4c ff ff 30 43 30 20 20 01 ff 1f ff 08 31"), // GS ( L definition
        Hex("1c 71 ff ff ff ff ff"),                            // FS q, 255 logos of 65535 x 65535
        Hex("1d 28 6b ff ff 31 50 30"),                         // GS ( k store
        Hex("1b 2a 21 ff ff"),                                  // ESC * 24-dot
    };
    const std::string chunk(1024, '\x5a');
    for (const auto& header : headers) {
        Bench bench;
        const quorlin::test::AllocationWatch watch;
        bench.interpreter.Feed(AsBytes(header));
        std::size_t arrived = header.size();
        for (int i = 0; i < 64; ++i) {
            bench.interpreter.Feed(AsBytes(chunk));
            arrived += chunk.size();
        }
        // A growing buffer may double; anything near the announced size would be far above.
        EXPECT_LT(watch.Largest(), 2 * arrived + 65536) << HexBytes(AsBytes(header));
        EXPECT_LE(bench.interpreter.PendingBytes(), arrived);
    }
}

} // namespace
} // namespace quorlin::vprinter::test
