#pragma once

#include "Printer.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorlin::vprinter {

// Reads the ESC/POS byte stream of one channel and carries out each command on the shared
// printer. Commands may arrive split over any number of reads: bytes of an unfinished command
// wait in a buffer that holds only what has arrived, whatever length a header announces, and
// never more than the printer could use: a raster picture keeps the rows that fit its paper
// width times the longest receipt, NV definitions what their memory holds; the rest of such a
// command is dropped as it arrives, with an event. Every command, known or not, becomes one
// event (built only when the printer has an event sink); nothing in the stream is fatal.
class Interpreter {
public:
    // The largest NV graphics command kept (a definition of 8192 x 2304 dots) and, above any
    // command's own limit, the most bytes ever waiting in the buffer.
    static constexpr std::size_t kMaxGraphicsBytes = 16 + 1024 * 2304;
    static constexpr std::size_t kMaxPendingBytes = kMaxGraphicsBytes + 65536;

    using ReplySink = std::function<void(std::vector<std::uint8_t>)>;

    Interpreter(Printer& printer, std::string channel, ReplySink reply);

    // Takes the bytes of one read. The caller holds the printer's lock.
    void Feed(std::span<const std::uint8_t> bytes);
    // The sender has gone quiet: commands that only waited to see the next byte are decided.
    void EndOfData();
    // Drops an unfinished command (the connection it came from is gone).
    void Reset();
    // Called when a fault hangs up the line mid-upgrade; until Reset() nothing more is read.
    void SetHangUp(std::function<void()> hangUp) { m_hangUp = std::move(hangUp); }
    std::size_t PendingBytes() const { return m_buffer.size() - m_start; }
    // Sends the automatic status (GS a) when a watched condition changed since it was last sent.
    void CheckAutoStatus();

private:
    using Bytes = std::span<const std::uint8_t>;
    using Step = std::optional<std::size_t>; // bytes used, or nullopt when more must arrive

    void Run(bool atEnd);
    Step Parse(Bytes in, bool atEnd);
    Step ParseEsc(Bytes in);
    Step ParseGs(Bytes in);
    Step ParseFs(Bytes in);
    Step ParseDle(Bytes in);
    Step RealTimeCommand(Bytes in);
    Step ProcessIdCommand(Bytes in);
    Step ForeignCommand(Bytes in);
    Step ParseText(Bytes in);
    // Positioning, page mode and character sets (Layout.cpp); nullopt for any other command.
    std::optional<Step> LayoutCommand(Bytes in);
    Step TabStops(Bytes in);
    Step ParseVendor(Bytes in, bool atEnd);
    Step ParseQueue(Bytes in);
    Step ParseImpact(Bytes in);
    Step FirmwareStep(Bytes in, std::size_t at);
    Step FirmwareData(Bytes in);
    void FinishFirmware();
    std::optional<std::vector<std::uint8_t>> UpgradeAnswer(UpgradeStep step, std::vector<std::uint8_t> good,
                                                           std::vector<std::uint8_t> wrong, nlohmann::json& fields);
    std::vector<std::uint8_t> CheckReply(std::uint32_t sum) const;
    Step BarcodeCommand(Bytes in);
    Step QrCommand(Bytes in);
    Step GraphicsCommand(Bytes in, bool wideLength);
    Step RasterCommand(Bytes in);
    Step LogoDefinition(Bytes in);
    Step BitImage(Bytes in);
    Step KanjiFont(Bytes in);
    Step Generic(Bytes in, std::size_t headerLength, const char* name);
    Step Discarding(Bytes in);
    Step Discard(Bytes in, std::size_t headerLength, std::uint64_t rest, int logos, const std::string& name);
    std::size_t RasterCap() const;

    void GraphicsFunction(Bytes all, Bytes params);
    void PrintQr(Bytes raw);
    void SymbolFunction(Bytes raw, int cn, int fn);
    // Every two-dimensional symbol goes onto the paper here.
    void PrintSymbol(const Bitmap& symbol);
    void AnswerPrinterId(Bytes raw, int n);
    void SetAutoStatus(Bytes raw, int n);
    std::vector<std::uint8_t> WatchedStatus() const;
    void PrintSelfTest();
    void PrintText(const std::string& ascii);

    void Emit(const std::string& name, Bytes raw, nlohmann::json fields = nlohmann::json::object());
    void Reply(std::vector<std::uint8_t> bytes);
    void FlushText();

    Printer& m_printer;
    std::string m_channel;
    ReplySink m_reply;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_start = 0;
    std::string m_text;
    std::size_t m_textBytes = 0;
    // A firmware transfer in progress: 'A' (short-header and tagged files: echoes and the
    // payload's sum) or 'B' (long-header files: "Yes" to every step), and the data still to
    // come, which bypasses the command parser.
    struct Firmware {
        char procedure = 0;
        std::uint64_t payload = 0;
        std::uint64_t remaining = 0;
        std::uint64_t received = 0;
        std::uint32_t sum = 0;
        std::uint32_t wordSum = 0;
        std::uint32_t expectedSum = 0;
        std::uint8_t trailer[4] = {};
    } m_firmware;
    std::function<void()> m_hangUp;
    bool m_hungUp = false;
    // The rest of a command too long to keep: bytes to drop, then FS q logos still to come, each
    // a four-byte size header and its dots.
    struct Dropping {
        std::uint64_t bytes = 0;
        int logos = 0;
    } m_dropping;
    int m_autoStatus = 0;                       // GS a n: the watched conditions, 0 when off
    std::vector<std::uint8_t> m_autoStatusSent; // their bits as last sent
    Bitmap m_downloaded;                        // GS * image
    Bitmap m_buffered;                          // GS ( L function 112 image
};

// ESC/POS parameters often accept both n and the ASCII digit '0' + n.
int Digit(int n);

// Whether `in` starts with a command of another printer family that this printer skips whole.
bool IsForeignCommand(std::span<const std::uint8_t> in);

// Runs the arguments of the "firmware" control command on `behaviour`; returns the answer line.
std::string UpgradeControl(UpgradeBehaviour& behaviour, std::string_view arguments);

// Lower-case hexadecimal with blanks, the way the events show raw bytes.
std::string HexBytes(std::span<const std::uint8_t> bytes, std::size_t limit = 48);

} // namespace quorlin::vprinter
