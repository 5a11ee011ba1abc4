// Random bytes through the printer's interpreter, delivered in reads of varying size. The
// interpreter must never crash, never hold more bytes than arrived, and keep receipts bounded.
#include "Interpreter.h"
#include "Printer.h"

#include <cstdint>
#include <cstdlib>

using namespace quorlin::vprinter;

namespace {

// Short paper (a receipt and a page of 8 mm), so that each input costs little and feeds, tall
// pictures, raster rows and page areas meet their limits within a few bytes.
constexpr PaperLimits kPaper{64, 64};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t chunk = 1 + data[0] % 64;
    Printer printer(data[0] & 0x80 ? 384 : 576, kPaper);
    std::size_t replies = 0;
    bool stateChanged = false;
    printer.SetReceiptSink([](const Receipt& r) {
        if (r.image.height > kPaper.receiptDots || (r.image.width != 384 && r.image.width != 576))
            std::abort();
    });
    printer.SetStateSink([&] { stateChanged = true; });
    Interpreter interpreter(printer, "fuzz", [&](std::vector<std::uint8_t> bytes) { replies += bytes.size(); });
    for (std::size_t pos = 1; pos < size; pos += chunk) {
        const std::size_t n = std::min(chunk, size - pos);
        interpreter.Feed({data + pos, n});
        if (interpreter.PendingBytes() > pos + n || interpreter.PendingBytes() > Interpreter::kMaxPendingBytes)
            std::abort();
    }
    interpreter.EndOfData();
    // The longest answer (GS I 69, 16 bytes) to the shortest question (3 bytes) bounds the replies.
    if (replies > 6 * size)
        std::abort();
    printer.Flush();
    // The virtual printer writes its state when a command changed it, and as it does: stored
    // texts are the bytes a client sent, so invalid UTF-8 is replaced, never thrown on.
    if (stateChanged)
        (void)printer.StateJson().dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    return 0;
}
