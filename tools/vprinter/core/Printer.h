#pragma once

#include "Bitmap.h"
#include "Page.h"
#include "Profile.h"
#include "Symbols2D.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorlin::vprinter {

// One finished receipt: everything printed from the previous cut to this one.
struct Receipt {
    int number = 0;
    Bitmap image;
    std::string ending; // "full cut", "partial cut", or "not cut" for paper left in the printer
};

// Conditions a technician can switch from outside; they shape the status answers.
struct StatusFlags {
    bool paperOut = false;
    bool paperNearEnd = false;
    bool coverOpen = false;
    bool drawerOpen = false;
    bool offline = false;
    bool feedButton = false;
    bool recoverableError = false;
    bool unrecoverableError = false;
    bool cutterError = false;
};

// The steps of a firmware upgrade that a fault can hit. In procedure B (long-header files) Type
// is the handshake, Identity the header block, Length the length and check block and Check the
// final reply.
enum class UpgradeStep { None, Type, Identity, Length, Model, Start, Check };

// How the printer answers a firmware upgrade, and the faults it has been told to show.
struct UpgradeBehaviour {
    bool askIdentity = false;               // answer the file type with "?", so that the identity block follows
    std::string modelReply;                 // the model reply's entries, unmasked, without the braces
    UpgradeStep wrong = UpgradeStep::None;  // answered wrongly
    UpgradeStep silent = UpgradeStep::None; // not answered at all
    long long dropAfter = -1;               // hang up once this many bytes of firmware data came (once); -1 never
};

// How much paper a printer holds while it prints: the longest receipt, after which the receipt is
// ended without a cut, and the page of page mode. Short limits cost less memory and time for each
// job (the fuzz targets take them); the printer itself has the real ones.
struct PaperLimits {
    int receiptDots = 24000;         // 3 m of paper
    int pageDots = Page::kMaxHeight; // the paper feed one page holds
};

// The tab stops a printer starts with: every eight characters of font A (12 dots wide).
std::vector<int> DefaultTabStops();

// Print modes that ESC @ resets (the stored settings are kept).
struct Modes {
    int align = 0;
    bool fontB = false;
    bool bold = false;
    int underline = 0;
    int widthMul = 1;
    int heightMul = 1;
    bool reverse = false;
    bool upsideDown = false;
    int lineSpacing = 30;
    int charSpacing = 0;
    int leftMargin = 0;
    int areaWidth = 0; // 0: the whole printable width
    int hriPosition = 0;
    int hriFont = 0;
    int barWidth = 3;
    int barHeight = 162;
    int codeTable = 0;
    int internationalSet = 0;
    bool doubleByte = true;
    // Two-byte characters of Kanji mode have modes of their own: FS - and FS ! underline, FS ! and
    // FS W double width and height, FS S spacing left and right of the character (not ESC SP), and
    // FS C the JIS code system for Japanese (otherwise Shift JIS).
    int kanjiUnderline = 0;
    bool kanjiDoubleWidth = false;
    bool kanjiDoubleHeight = false;
    int kanjiLeftSpacing = 0;
    int kanjiRightSpacing = 0;
    bool kanjiJis = false;
    std::vector<int> tabStops = DefaultTabStops(); // dots from the start of the line, ascending
    // Page mode settings, also taken while in standard mode for the next ESC L.
    int pageDirection = 0;
    std::optional<Page::Area> pageArea; // nullopt: the whole printable area
    int qrModule = 3;
    int qrLevel = 0;
    std::string qrData;
    SymbolSettings symbols; // the other GS ( k symbols
};

// The printing mechanism and memory of one virtual printer: print modes, the line being
// composed, the paper, NV logos and graphics, stored settings and status. The interpreter
// calls it; it calls back with events and finished receipts. Not thread-safe by itself: the
// owner holds Lock() around every call (channels run on one thread, the window reads).
class Printer {
public:
    static constexpr int kMaxReceiptDots = PaperLimits{}.receiptDots;
    static constexpr std::size_t kNvCapacity = 262144; // bytes of NV logo and graphics memory

    explicit Printer(int paperDots, PaperLimits limits = {});

    std::mutex& Lock() { return m_lock; }

    void SetEventSink(std::function<void(const nlohmann::json&)> sink) { m_eventSink = std::move(sink); }
    // Without a sink nobody reads events: the interpreter then builds none.
    bool HasEventSink() const { return static_cast<bool>(m_eventSink); }
    void SetReceiptSink(std::function<void(const Receipt&)> sink) { m_receiptSink = std::move(sink); }
    void SetStateSink(std::function<void()> sink) { m_stateSink = std::move(sink); }
    void Event(nlohmann::json event);

    // Print modes and text. ESC SP and the line spacing have a value for each mode: Mode() holds
    // those of the mode in effect.
    Modes& Mode() { return m_modes; }
    const Modes& Mode() const { return m_modes; }
    void Initialize();
    // A character at the print position; `fullWidth` for the two-byte characters of Kanji mode,
    // which take a double cell whatever their glyph.
    void PutChar(char32_t codePoint, bool fullWidth = false);
    void PrintAndFeedLines(int lines);
    void PrintAndFeedDots(int dots);
    void LineFeed();
    void Cut(const std::string& kind, int feedDots);
    // Drops the line being composed, unprinted (the buffer clearing of DLE ENQ 2 and DLE DC4 8).
    void DiscardLine();

    // The print position, in standard mode from the start of the line (the left margin), in page
    // mode along the line of the page's direction. Moves outside the print area are ignored
    // (false), as the printer ignores them.
    bool MoveTo(int dots);                             // ESC $
    bool MoveBy(int dots);                             // ESC \, negative to the left
    void Tab();                                        // HT: to the next tab stop (ESC D)
    void SetTabStops(const std::vector<int>& columns); // ESC D, in characters of the current size
    bool SetVertical(int dots);                        // GS $, page mode only
    bool MoveVertical(int dots);                       // GS \, page mode only

    // A picture or symbol at the print position: in standard mode on a band of paper of its own
    // (pending text is printed first), aligned by ESC a unless `alignable` is false; in page mode
    // laid down with its lower left corner at the print position, which moves past it. Raster
    // pictures, logos, NV graphics, barcodes and two-dimensional symbols all come here.
    void PrintGraphic(const Bitmap& picture, bool alignable = true);
    // Pictures that sit in the current line like characters (ESC *).
    void PutInline(Bitmap picture);

    // Page mode.
    bool InPageMode() const { return m_page.has_value(); }
    bool EnterPageMode(); // ESC L: false (ignored) when not at the beginning of a line
    void LeavePageMode(); // ESC S: the page's data is dropped
    // FF (`leave`, back to standard mode, the area to its default) and ESC FF (the page stays):
    // false in standard mode.
    bool PrintPage(bool leave);
    bool ClearPageArea(); // CAN: false in standard mode
    void SetPageDirection(int direction);
    bool SetPageArea(int x, int y, int width, int height); // ESC W: false when ignored

    // NV memory.
    bool StoreLogos(std::vector<Bitmap> logos, std::string& error);
    const std::vector<Bitmap>& Logos() const { return m_logos; }
    bool StoreGraphic(int kc1, int kc2, Bitmap picture, std::string& error);
    bool DeleteGraphic(int kc1, int kc2);
    void DeleteAllGraphics();
    const std::map<std::pair<int, int>, Bitmap>& Graphics() const { return m_graphics; }

    // Settings the printer keeps across power cycles and a log of actions (drawer, marks).
    nlohmann::json& Stored() { return m_stored; }
    nlohmann::json& Recorded() { return m_recorded; }
    void StateChanged();
    void FactoryReset();
    int PrintableWidth() const;
    int AreaWidth() const; // the print area from the left margin
    int PaperDots() const { return m_paperDots; }
    const PaperLimits& Limits() const { return m_limits; }
    int Language() const;

    UpgradeBehaviour& Upgrade() { return m_upgrade; }
    PrinterProfile& Profile() { return m_profile; }
    const PrinterProfile& Profile() const { return m_profile; }

    StatusFlags& Status() { return m_status; }
    // The four status bytes of ESC v (the automatic-status layout), or the bytes a test set.
    std::vector<std::uint8_t> StatusBytes() const;
    // The four bytes the conditions give, whatever a test set for ESC v (automatic status).
    std::vector<std::uint8_t> ConditionBytes() const;
    static constexpr std::size_t kMaxStatusBytes = 20;
    // Bytes that ESC v answers instead of the conditions; empty to go back to the conditions.
    void SetStatusOverride(std::vector<std::uint8_t> bytes) { m_statusOverride = std::move(bytes); }
    // The one status byte of DLE EOT n (n = 1 printer, 2 offline cause, 3 errors, 4 paper).
    std::uint8_t RealTimeStatus(int n) const;

    // The paper still in the printer and the last finished receipts (newest last).
    const Bitmap& CurrentPaper() const { return m_paper; }
    int ReceiptCount() const { return m_receiptNumber; }
    // Ends the paper in the printer as a receipt of its own, if anything black is on it.
    void Flush();

    nlohmann::json StateJson() const;

private:
    struct Item {
        Bitmap picture;
        int x = 0;
    };
    struct Spacing {
        int line = Modes{}.lineSpacing;
        int character = Modes{}.charSpacing;
    };
    void StartLine();
    void FlushLine(int minimumAdvance, bool always);
    void PrintBand(const Bitmap& picture, int x0, int width);
    void PlaceInPage(const Bitmap& picture, bool wrap);
    void SwapSpacing();
    int Ascent() const;
    void Advance(int dots);
    void EnsureRows(int rows);
    void FinishReceipt(const std::string& ending);
    void ClearPaper();
    // A character's cell in the current font before the print modes apply.
    const Bitmap& Cell(char32_t codePoint, bool fullWidth) const;
    Bitmap RenderChar(char32_t codePoint, bool fullWidth) const;
    int AreaLeft() const;
    int StoredInt(const char* key, int fallback) const;

    int m_paperDots;
    PaperLimits m_limits;
    std::mutex m_lock;
    Modes m_modes;
    // The line being composed: its items, the print position and the rightmost position reached,
    // and the alignment and print area taken when it began.
    std::vector<Item> m_line;
    int m_lineX = 0;
    int m_lineRight = 0;
    int m_lineAlign = 0;
    int m_lineLeft = 0;
    int m_lineWidth = 0;
    std::optional<Page> m_page; // in page mode
    Spacing m_otherSpacing;     // the spacing of the mode not in effect
    Bitmap m_paper;
    int m_paperY = 0;
    int m_receiptNumber = 0;
    std::vector<Bitmap> m_logos;
    std::map<std::pair<int, int>, Bitmap> m_graphics;
    nlohmann::json m_stored;
    nlohmann::json m_recorded;
    StatusFlags m_status;
    UpgradeBehaviour m_upgrade;
    PrinterProfile m_profile;
    std::vector<std::uint8_t> m_statusOverride;
    std::function<void(const nlohmann::json&)> m_eventSink;
    std::function<void(const Receipt&)> m_receiptSink;
    std::function<void()> m_stateSink;
};

} // namespace quorlin::vprinter
