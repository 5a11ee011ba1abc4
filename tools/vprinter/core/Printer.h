#pragma once

#include "Bitmap.h"
#include "Profile.h"
#include "Symbols2D.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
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
    bool doubleByte = true;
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
    static constexpr int kMaxReceiptDots = 24000;      // 3 m of paper, then a forced end
    static constexpr std::size_t kNvCapacity = 262144; // bytes of NV logo and graphics memory

    explicit Printer(int paperDots);

    std::mutex& Lock() { return m_lock; }

    void SetEventSink(std::function<void(const nlohmann::json&)> sink) { m_eventSink = std::move(sink); }
    void SetReceiptSink(std::function<void(const Receipt&)> sink) { m_receiptSink = std::move(sink); }
    void SetStateSink(std::function<void()> sink) { m_stateSink = std::move(sink); }
    void Event(nlohmann::json event);

    // Print modes and text.
    Modes& Mode() { return m_modes; }
    const Modes& Mode() const { return m_modes; }
    void Initialize();
    void PutChar(char32_t codePoint);
    void Tab();
    void CarriageToPosition(int dots);
    void PrintAndFeedLines(int lines);
    void PrintAndFeedDots(int dots);
    void LineFeed();
    void Cut(const std::string& kind, int feedDots);
    // Drops the line being composed, unprinted (the buffer clearing of DLE ENQ 2 and DLE DC4 8).
    void DiscardLine();

    // Pictures printed on their own band of paper (pending text is printed first).
    void PrintGraphic(const Bitmap& picture, bool alignable = true);
    // Pictures that sit in the current line (ESC *).
    void PutInline(const Bitmap& picture);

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
    void FlushLine(int minimumAdvance, bool always);
    void Advance(int dots);
    void EnsureRows(int rows);
    void FinishReceipt(const std::string& ending);
    Bitmap RenderChar(char32_t codePoint) const;
    int AreaLeft() const;
    int StoredInt(const char* key, int fallback) const;

    int m_paperDots;
    std::mutex m_lock;
    Modes m_modes;
    std::vector<Item> m_line;
    int m_lineX = 0;
    int m_lineAlign = 0;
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
