#include "Printer.h"

#include "Font.h"

#include <algorithm>
#include <unordered_map>

namespace quorlin::vprinter {

namespace {

nlohmann::json DefaultSettings(int paperDots)
{
    using nlohmann::json;
    return json{
        {"printDensity", 5},
        {"impactDensity", "NORMAL"},
        {"buzzer", false},
        {"defaultCodeTable", 0},
        {"language", 0},
        {"languageName", "Chinese Simplified"},
        {"dipSwitch", 0},
        {"serialSpeed", 19200},
        {"usbMode", "USB Printing"},
        {"usbId", "fixed"},
        {"cutterAlarm", true},
        {"printWidthMm", paperDots <= 384 ? 48 : 72},
        {"lidCloseCut", 0},
        {"alarm", {{"mode", 0}, {"takePaperTimeout", 10}, {"alarmTimeout", 300}}},
        {"reprint", true},
        {"blackMark",
         {{"enabled", false},
          {"maxLengthDots", 2400},
          {"maxMarkWidthDots", 80},
          {"sensitivity", 12},
          {"sensitivityHigh", 12},
          {"printStart", {{"direction", 0}, {"dots", 0}}},
          {"cutPosition", {{"direction", 0}, {"dots", 0}}}}},
        {"network",
         {{"ip", "192.168.123.100"},
          {"mask", "255.255.255.0"},
          {"gateway", "192.168.123.1"},
          {"id", "0.0.0.0"},
          {"dhcp", false}}},
        {"wifi", {{"encryption", 6}, {"ssid", ""}, {"password", ""}, {"moduleCommands", json::array()}}},
        {"bluetooth", {{"name", "Printer001"}, {"pin", "804152"}, {"userCommand", ""}}},
        {"paperSaving",
         {{"removeTopBlank", false},
          {"blankLineCompression", 0},
          {"lineSpaceCompression", 0},
          {"barcodeHeightCompression", 0}}},
        {"queue",
         {{"enabled", false}, {"firstNumber", 1}, {"nextNumber", 1}, {"date", ""}, {"copies", 1}, {"template", ""}}},
        {"impact", {{"delta", 5}}},
    };
}

// Paper memory kept from one receipt for the next: a receipt of about 1800 rows of 576 dots.
constexpr std::size_t kKeptPaperBytes = 1 << 20;

Bitmap Rotate180(const Bitmap& b)
{
    Bitmap out(b.width, b.height);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            out.Set(b.width - 1 - x, b.height - 1 - y, b.Get(x, y));
    return out;
}

} // namespace

Printer::Printer(int paperDots, PaperLimits limits) : m_paperDots(paperDots), m_limits(limits), m_paper(paperDots, 0)
{
    m_stored = DefaultSettings(paperDots);
    m_recorded = {{"drawerPulses", nlohmann::json::array()},
                  {"markFeeds", 0},
                  {"cuts", 0},
                  {"selfTests", 0},
                  {"factoryResets", 0},
                  {"unknownBytes", 0}};
    // One entry the tool ignores (no "*") and the printer's own model.
    m_upgrade.modelReply = paperDots <= 384 ? "FW:2.1,*P58:V1" : "FW:2.1,*P80:V1";
    // The first shipped profile of this paper until the owner picks one.
    for (const auto& profile : ShippedProfiles())
        if (profile.paperDots == paperDots) {
            m_profile = profile;
            break;
        }
    Initialize();
}

void Printer::Event(nlohmann::json event)
{
    if (m_eventSink)
        m_eventSink(event);
}

int Printer::StoredInt(const char* key, int fallback) const
{
    const auto it = m_stored.find(key);
    return it != m_stored.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

int Printer::Language() const
{
    return StoredInt("language", 0);
}

std::vector<int> DefaultTabStops()
{
    std::vector<int> stops;
    for (int column = 8; column <= 8 * 32; column += 8)
        stops.push_back(column * 12);
    return stops;
}

void Printer::Initialize()
{
    m_modes = Modes{};
    m_modes.codeTable = StoredInt("defaultCodeTable", 0);
    m_modes.doubleByte = Language() != 4;
    m_otherSpacing = Spacing{};
    m_page.reset();
    m_line.clear();
    m_lineX = 0;
}

void Printer::FactoryReset()
{
    const nlohmann::json network = m_stored["network"];
    m_stored = DefaultSettings(m_paperDots);
    m_stored["network"] = network;
    m_recorded["factoryResets"] = m_recorded["factoryResets"].get<int>() + 1;
    Initialize();
    StateChanged();
}

void Printer::StateChanged()
{
    if (m_stateSink)
        m_stateSink();
}

int Printer::PrintableWidth() const
{
    static constexpr std::pair<int, int> kWidths[] = {{48, 384}, {52, 416}, {56, 448}, {64, 512},
                                                      {68, 544}, {72, 576}, {76, 608}, {80, 640}};
    int dots = m_paperDots;
    const int mm = StoredInt("printWidthMm", 72);
    for (const auto& [w, d] : kWidths)
        if (w == mm)
            dots = d;
    return std::min(dots, m_paperDots);
}

int Printer::AreaLeft() const
{
    return std::clamp(m_modes.leftMargin, 0, PrintableWidth() - 1);
}

int Printer::AreaWidth() const
{
    const int rest = PrintableWidth() - AreaLeft();
    return m_modes.areaWidth > 0 ? std::min(m_modes.areaWidth, rest) : rest;
}

const Bitmap& Printer::Cell(char32_t cp, bool wide) const
{
    // Receipts repeat few characters: each cell is drawn from the process-wide font once per
    // thread, for every printer and preview that thread runs, and the cache is bounded for jobs
    // that use many.
    static constexpr std::size_t kMaxCachedCells = 4096;
    thread_local std::unordered_map<std::uint64_t, Bitmap> cells;
    const std::uint64_t key = cp | (std::uint64_t{wide} << 32) | (std::uint64_t{m_modes.fontB} << 33);
    if (const auto it = cells.find(key); it != cells.end())
        return it->second;
    if (cells.size() >= kMaxCachedCells)
        cells.clear();
    const Bitmap glyph = Font::Default().Glyph(cp);
    Bitmap cell;
    if (m_modes.fontB) {
        // Font B: 9 x 17 cells, the glyph as designed.
        cell = Bitmap(wide ? 17 : 9, 17);
        Overlay(cell, glyph, 0, 0);
    } else {
        // Font A: 12 x 24 cells.
        cell = Resize(glyph, wide ? 24 : 12, 24);
    }
    return cells.emplace(key, std::move(cell)).first->second;
}

Bitmap Printer::RenderChar(char32_t cp, bool wide) const
{
    Bitmap cell = Cell(cp, wide);
    if (m_modes.bold) {
        const Bitmap plain = cell;
        Overlay(cell, plain, 1, 0);
    }
    for (int row = 0; row < (wide ? m_modes.kanjiUnderline : m_modes.underline); ++row)
        for (int x = 0; x < cell.width; ++x)
            cell.Set(x, cell.height - 1 - row);
    if (m_modes.reverse)
        for (auto& d : cell.dots)
            d = d ? 0 : 1;
    // Page mode has its own directions; ESC { is kept for standard mode.
    if (m_modes.upsideDown && !m_page)
        cell = Rotate180(cell);
    const int widthMul = wide && m_modes.kanjiDoubleWidth ? std::max(m_modes.widthMul, 2) : m_modes.widthMul;
    const int heightMul = wide && m_modes.kanjiDoubleHeight ? std::max(m_modes.heightMul, 2) : m_modes.heightMul;
    Bitmap out = Magnify(cell, widthMul, heightMul);
    const int left = wide ? m_modes.kanjiLeftSpacing : 0;
    const int right = wide ? m_modes.kanjiRightSpacing : m_modes.charSpacing;
    if (left > 0 || right > 0) {
        Bitmap spaced(out.width + (left + right) * widthMul, out.height);
        Overlay(spaced, out, left * widthMul, 0);
        out = std::move(spaced);
    }
    return out;
}

void Printer::StartLine()
{
    if (!m_line.empty())
        return;
    // Alignment, left margin and print area width count from the beginning of a line.
    m_lineAlign = m_modes.align;
    m_lineLeft = AreaLeft();
    m_lineWidth = AreaWidth();
    m_lineX = 0;
    m_lineRight = 0;
}

int Printer::Ascent() const
{
    return m_modes.fontB ? 17 : 24;
}

void Printer::PlaceInPage(const Bitmap& picture, bool wrap)
{
    // Characters that do not fit go to the next line; pictures stay and are cut at the area.
    if (wrap && m_page->X() > 0 && m_page->X() + picture.width > m_page->LineLength())
        m_page->NewLine(Ascent(), m_modes.lineSpacing);
    m_page->Place(picture, Ascent());
}

void Printer::PutInline(Bitmap picture)
{
    if (m_page)
        return PlaceInPage(picture, true);
    StartLine();
    // Past the print area the line is printed (print buffer full) and the picture starts the next.
    if (!m_line.empty() && m_lineX + picture.width > m_lineWidth) {
        FlushLine(m_modes.lineSpacing, true);
        StartLine();
    }
    const int width = picture.width;
    m_line.push_back({std::move(picture), m_lineX});
    m_lineX += width;
    m_lineRight = std::max(m_lineRight, m_lineX);
}

void Printer::PutChar(char32_t cp, bool fullWidth)
{
    PutInline(RenderChar(cp, fullWidth));
}

bool Printer::MoveTo(int dots)
{
    if (m_page)
        return m_page->SetX(dots);
    StartLine();
    if (dots < 0 || dots >= m_lineWidth)
        return false;
    // An empty item marks the line as begun, so the area and alignment stay those it began with.
    m_line.push_back({Bitmap(0, 0), dots});
    m_lineX = dots;
    m_lineRight = std::max(m_lineRight, m_lineX);
    return true;
}

bool Printer::MoveBy(int dots)
{
    return MoveTo((m_page ? m_page->X() : m_lineX) + dots);
}

void Printer::Tab()
{
    int x = m_page ? m_page->X() : m_lineX;
    if (!m_page && !m_line.empty() && x >= m_lineWidth) {
        // Already past the print area: the line is printed and the tab applies to the next one.
        FlushLine(m_modes.lineSpacing, true);
        x = 0;
    }
    const auto& stops = m_modes.tabStops;
    const auto next = std::upper_bound(stops.begin(), stops.end(), x);
    if (next == stops.end())
        return; // no stop further on: ignored
    if (m_page)
        return m_page->TabTo(*next);
    StartLine();
    // A stop past the print area leaves the position just beyond it: the next character wraps.
    m_line.push_back({Bitmap(0, 0), std::min(*next, m_lineWidth)});
    m_lineX = m_line.back().x;
    m_lineRight = std::max(m_lineRight, m_lineX);
}

void Printer::SetTabStops(const std::vector<int>& columns)
{
    // Stops are kept in dots: a later change of font or size leaves them where they were set.
    const int character = ((m_modes.fontB ? 9 : 12) + m_modes.charSpacing) * m_modes.widthMul;
    m_modes.tabStops.clear();
    for (int column : columns)
        m_modes.tabStops.push_back(column * character);
}

bool Printer::SetVertical(int dots)
{
    return m_page && m_page->SetY(dots);
}

bool Printer::MoveVertical(int dots)
{
    return m_page && m_page->SetY(m_page->Y(Ascent()) + dots);
}

void Printer::SwapSpacing()
{
    std::swap(m_modes.lineSpacing, m_otherSpacing.line);
    std::swap(m_modes.charSpacing, m_otherSpacing.character);
}

bool Printer::EnterPageMode()
{
    if (m_page || !m_line.empty())
        return false;
    m_page.emplace(PrintableWidth(), m_limits.pageDots);
    // An area set in standard mode is fitted to the printable area now in effect.
    if (const auto& a = m_modes.pageArea)
        if (const auto fitted = Page::Fit(PrintableWidth(), m_limits.pageDots, a->x, a->y, a->width, a->height))
            m_page->SetArea(*fitted);
    m_page->SetDirection(m_modes.pageDirection);
    SwapSpacing();
    return true;
}

void Printer::LeavePageMode()
{
    if (!m_page)
        return;
    m_page.reset();
    m_modes.pageArea.reset();
    SwapSpacing();
}

bool Printer::PrintPage(bool leave)
{
    if (!m_page)
        return false;
    const Bitmap page = m_page->Printed();
    PrintBand(page, 0, page.width);
    if (leave)
        LeavePageMode();
    return true;
}

bool Printer::ClearPageArea()
{
    if (!m_page)
        return false;
    m_page->ClearArea();
    return true;
}

void Printer::SetPageDirection(int direction)
{
    m_modes.pageDirection = direction;
    if (m_page)
        m_page->SetDirection(direction);
}

bool Printer::SetPageArea(int x, int y, int width, int height)
{
    const auto area = Page::Fit(PrintableWidth(), m_limits.pageDots, x, y, width, height);
    if (!area)
        return false;
    m_modes.pageArea = area;
    if (m_page)
        m_page->SetArea(*area);
    return true;
}

void Printer::EnsureRows(int rows)
{
    const int longest = m_limits.receiptDots;
    if (m_paperY + rows > longest) {
        Event({{"cmd", "paper limit"}, {"note", "receipt longer than the roll limit; ended without a cut"}});
        FinishReceipt("paper limit");
    }
    rows = std::min(rows, longest);
    if (m_paper.height < m_paperY + rows) {
        m_paper.height = m_paperY + rows;
        m_paper.dots.resize(static_cast<std::size_t>(m_paper.height) * m_paper.width, 0);
    }
}

void Printer::Advance(int dots)
{
    if (dots <= 0)
        return;
    EnsureRows(dots);
    m_paperY += std::min(dots, m_limits.receiptDots);
}

void Printer::FlushLine(int minimumAdvance, bool always)
{
    if (m_line.empty()) {
        if (always)
            Advance(minimumAdvance);
        return;
    }
    int height = 0;
    for (const auto& item : m_line)
        height = std::max(height, item.picture.height);
    // Alignment moves the whole line, the room that ESC $, ESC \ and HT left included.
    const int width = std::min(m_lineRight, m_lineWidth);
    int x0 = m_lineLeft;
    if (m_lineAlign == 1)
        x0 += (m_lineWidth - width) / 2;
    else if (m_lineAlign == 2)
        x0 += m_lineWidth - width;
    EnsureRows(height);
    for (const auto& item : m_line)
        Overlay(m_paper, item.picture, x0 + item.x, m_paperY + height - item.picture.height);
    m_line.clear();
    m_lineX = 0;
    Advance(std::max(height, minimumAdvance));
}

void Printer::LineFeed()
{
    PrintAndFeedDots(m_modes.lineSpacing);
}

void Printer::PrintAndFeedDots(int dots)
{
    if (m_page)
        return m_page->NewLine(Ascent(), dots);
    FlushLine(dots, true);
}

void Printer::PrintAndFeedLines(int lines)
{
    if (m_page)
        return m_page->NewLine(Ascent(), lines * m_modes.lineSpacing);
    if (!m_line.empty()) {
        FlushLine(lines > 0 ? m_modes.lineSpacing : 0, true);
        --lines;
    }
    Advance(std::max(lines, 0) * m_modes.lineSpacing);
}

void Printer::PrintGraphic(const Bitmap& picture, bool alignable)
{
    if (m_page)
        return PlaceInPage(picture, false);
    FlushLine(0, false);
    const int width = std::min(picture.width, AreaWidth());
    int x0 = AreaLeft();
    if (alignable && m_modes.align == 1)
        x0 += (AreaWidth() - width) / 2;
    else if (alignable && m_modes.align == 2)
        x0 += AreaWidth() - width;
    PrintBand(picture, x0, width);
}

void Printer::PrintBand(const Bitmap& picture, int x0, int width)
{
    if (picture.Empty())
        return;
    width = std::min(width, m_paper.width - x0);
    int y = 0;
    // Tall pictures go out in slices so that the roll limit can end a receipt in between.
    while (y < picture.height) {
        const int room = m_limits.receiptDots - m_paperY;
        const int slice = std::min(picture.height - y, room > 0 ? room : 1);
        EnsureRows(slice);
        for (int row = 0; row < slice; ++row) {
            const std::uint8_t* from = &picture.dots[static_cast<std::size_t>(y + row) * picture.width];
            std::uint8_t* to = &m_paper.dots[static_cast<std::size_t>(m_paperY + row) * m_paper.width + x0];
            OrDots(to, from, static_cast<std::size_t>(std::max(width, 0)));
        }
        m_paperY += slice;
        y += slice;
    }
}

void Printer::Cut(const std::string& kind, int feedDots)
{
    FlushLine(0, false);
    Advance(feedDots);
    m_recorded["cuts"] = m_recorded["cuts"].get<int>() + 1;
    FinishReceipt(kind);
}

void Printer::DiscardLine()
{
    m_line.clear();
    m_lineX = 0;
}

void Printer::Flush()
{
    FlushLine(0, false);
    // Paper that was only fed (the line feeds after a cut) is no receipt worth keeping.
    const auto used = m_paper.dots.begin() + static_cast<std::ptrdiff_t>(m_paperY) * m_paper.width;
    if (std::find(m_paper.dots.begin(), used, 1) == used)
        return ClearPaper();
    FinishReceipt("not cut");
}

void Printer::ClearPaper()
{
    m_paperY = 0;
    // The next receipt grows into the same memory, unless a long one left it large.
    if (m_paper.dots.capacity() > kKeptPaperBytes) {
        m_paper = Bitmap(m_paperDots, 0);
        return;
    }
    m_paper.height = 0;
    m_paper.dots.clear();
}

void Printer::FinishReceipt(const std::string& ending)
{
    if (m_paperY == 0)
        return;
    Receipt receipt;
    receipt.number = ++m_receiptNumber;
    receipt.ending = ending;
    receipt.image.width = m_paper.width;
    receipt.image.height = m_paperY;
    receipt.image.dots.assign(m_paper.dots.begin(),
                              m_paper.dots.begin() + static_cast<std::ptrdiff_t>(m_paperY) * m_paper.width);
    ClearPaper();
    if (m_receiptSink)
        m_receiptSink(receipt);
}

bool Printer::StoreLogos(std::vector<Bitmap> logos, std::string& error)
{
    std::size_t total = 0;
    for (const auto& logo : logos)
        total += logo.dots.size() / 8;
    if (total > kNvCapacity) {
        error = "NV memory full";
        return false;
    }
    m_logos = std::move(logos);
    StateChanged();
    return true;
}

bool Printer::StoreGraphic(int kc1, int kc2, Bitmap picture, std::string& error)
{
    std::size_t total = picture.dots.size() / 8;
    for (const auto& [key, g] : m_graphics)
        if (key != std::make_pair(kc1, kc2))
            total += g.dots.size() / 8;
    if (total > kNvCapacity) {
        error = "NV graphics memory full";
        return false;
    }
    m_graphics[{kc1, kc2}] = std::move(picture);
    StateChanged();
    return true;
}

bool Printer::DeleteGraphic(int kc1, int kc2)
{
    const bool erased = m_graphics.erase({kc1, kc2}) > 0;
    StateChanged();
    return erased;
}

void Printer::DeleteAllGraphics()
{
    m_graphics.clear();
    StateChanged();
}

std::vector<std::uint8_t> Printer::StatusBytes() const
{
    return m_statusOverride.empty() ? ConditionBytes() : m_statusOverride;
}

std::vector<std::uint8_t> Printer::ConditionBytes() const
{
    const auto& s = m_status;
    const bool offline = s.offline || s.coverOpen || s.paperOut || s.unrecoverableError;
    std::uint8_t b0 = 0x10;
    // Drawer connector pin 3 reads high while the drawer is shut.
    b0 |= s.drawerOpen ? 0 : 0x04;
    b0 |= offline ? 0x08 : 0;
    b0 |= s.coverOpen ? 0x20 : 0;
    b0 |= s.feedButton ? 0x40 : 0;
    std::uint8_t b1 = 0;
    b1 |= s.cutterError ? 0x08 : 0;
    b1 |= s.unrecoverableError ? 0x20 : 0;
    b1 |= s.recoverableError ? 0x40 : 0;
    std::uint8_t b2 = 0;
    b2 |= s.paperNearEnd ? 0x03 : 0;
    b2 |= s.paperOut ? 0x0C : 0;
    return {b0, b1, b2, 0x00};
}

std::uint8_t Printer::RealTimeStatus(int n) const
{
    const auto& s = m_status;
    const bool offline = s.offline || s.coverOpen || s.paperOut || s.unrecoverableError;
    std::uint8_t b = 0x12;
    switch (n) {
    case 1:
        b |= s.drawerOpen ? 0 : 0x04;
        b |= offline ? 0x08 : 0;
        b |= s.feedButton ? 0x40 : 0;
        break;
    case 2:
        b |= s.coverOpen ? 0x04 : 0;
        b |= s.feedButton ? 0x08 : 0;
        b |= s.paperOut ? 0x20 : 0;
        b |= (s.recoverableError || s.unrecoverableError || s.cutterError) ? 0x40 : 0;
        break;
    case 3:
        b |= s.cutterError ? 0x08 : 0;
        b |= s.unrecoverableError ? 0x20 : 0;
        b |= s.recoverableError ? 0x40 : 0;
        break;
    case 4:
        b |= s.paperNearEnd ? 0x0C : 0;
        b |= s.paperOut ? 0x60 : 0;
        break;
    default:
        break;
    }
    return b;
}

nlohmann::json Printer::StateJson() const
{
    using nlohmann::json;
    json logos = json::array();
    for (std::size_t i = 0; i < m_logos.size(); ++i)
        logos.push_back({{"number", i + 1}, {"width", m_logos[i].width}, {"height", m_logos[i].height}});
    json graphics = json::array();
    for (const auto& [key, g] : m_graphics)
        graphics.push_back({{"kc1", key.first}, {"kc2", key.second}, {"width", g.width}, {"height", g.height}});
    const auto& s = m_status;
    return json{
        {"paperDots", m_paperDots},
        {"printableDots", PrintableWidth()},
        {"stored", m_stored},
        {"recorded", m_recorded},
        {"status",
         {{"paperOut", s.paperOut},
          {"paperNearEnd", s.paperNearEnd},
          {"coverOpen", s.coverOpen},
          {"drawerOpen", s.drawerOpen},
          {"offline", s.offline},
          {"feedButton", s.feedButton},
          {"recoverableError", s.recoverableError},
          {"unrecoverableError", s.unrecoverableError},
          {"cutterError", s.cutterError}}},
        {"nvLogos", logos},
        {"nvGraphics", graphics},
        {"receipts", m_receiptNumber},
        {"codeTable", m_modes.codeTable},
        {"pageMode", InPageMode()},
        {"profile", ProfileJson(m_profile)},
        {"doubleByte", m_modes.doubleByte},
    };
}

} // namespace quorlin::vprinter
