#include "printerapp/ReceiptEncoder.h"

#include "imaging/AdaptiveThreshold.h"
#include "imaging/Dither.h"

#include <algorithm>
#include <cstring>

namespace quorlin::printerapp {

namespace {

constexpr char kEsc = 0x1B;
constexpr char kGs = 0x1D;

bool Blank(const std::uint8_t* row, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        if (row[i] != 0)
            return false;
    return true;
}

// Bit `dot` of a packed line, white past its end.
inline unsigned BitAt(std::span<const std::uint8_t> line, int dot)
{
    if (dot < 0 || static_cast<std::size_t>(dot >> 3) >= line.size())
        return 0;
    return (line[static_cast<std::size_t>(dot >> 3)] >> (7 - (dot & 7))) & 1u;
}

} // namespace

ReceiptEncoder::ReceiptEncoder(int paperDots, Finishing finishing, Reduction reduction)
    : m_paperDots(paperDots), m_rowBytes((paperDots + 7) / 8), m_finishing(finishing), m_reduction(reduction),
      m_row(static_cast<std::size_t>(m_rowBytes))
{
    m_band.reserve(static_cast<std::size_t>(m_rowBytes) * kBandRows);
}

void ReceiptEncoder::StartJob(bool cutLeftover)
{
    m_out.append({kEsc, '@'});
    if (cutLeftover && m_finishing.cut != CutWhen::Never)
        Cut();
    if (m_finishing.drawer == DrawerWhen::Before)
        Drawer();
}

void ReceiptEncoder::StartPage(int width, LineFormat format, bool skipTopBlank)
{
    m_skipTopBlank = skipTopBlank;
    m_topOfPage = true;
    m_width = std::max(width, 0);
    m_format = format;
    m_offset = (m_width - m_paperDots) / 2;
    m_pendingFeed = 0;
    m_greyRows = 0;
    m_bandRows = 0;
    m_band.clear();
    if (format != LineFormat::OneBit)
        m_grey.resize(static_cast<std::size_t>(m_paperDots) * kBandRows);
}

void ReceiptEncoder::Line(std::span<const std::uint8_t> line)
{
    if (m_format == LineFormat::OneBit) {
        if (m_offset % 8 == 0) {
            // Whole bytes: the common case of a page as wide as the paper.
            for (int i = 0; i < m_rowBytes; ++i) {
                const long src = m_offset / 8 + i;
                m_row[static_cast<std::size_t>(i)] =
                    src >= 0 && static_cast<std::size_t>(src) < line.size() ? line[static_cast<std::size_t>(src)] : 0;
            }
        } else {
            std::fill(m_row.begin(), m_row.end(), 0);
            for (int x = 0; x < m_paperDots; ++x)
                if (BitAt(line, x + m_offset))
                    m_row[static_cast<std::size_t>(x >> 3)] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
        }
        // Dots of the line past the page width are not part of the page.
        if (const int end = m_width - m_offset; end < m_paperDots && end >= 0) {
            for (int x = std::max(end, 0); x < m_paperDots; ++x)
                m_row[static_cast<std::size_t>(x >> 3)] &= static_cast<std::uint8_t>(~(0x80u >> (x & 7)));
        }
        PushRow(m_row.data());
        return;
    }
    std::uint8_t* out = m_grey.data() + static_cast<std::size_t>(m_greyRows) * m_paperDots;
    // The paper's dots that the line covers, [first, last); white around them.
    const long available = std::min<long>(static_cast<long>(line.size()), m_width);
    const int first = static_cast<int>(std::clamp<long>(-static_cast<long>(m_offset), 0, m_paperDots));
    const int last = static_cast<int>(std::clamp<long>(available - m_offset, first, m_paperDots));
    std::fill(out, out + first, 255);
    if (last > first) {
        const std::uint8_t* in = line.data() + (static_cast<long>(first) + m_offset);
        if (m_format == LineFormat::Black8)
            std::transform(in, in + (last - first), out + first,
                           [](std::uint8_t v) { return static_cast<std::uint8_t>(255 - v); });
        else
            std::copy(in, in + (last - first), out + first);
    }
    std::fill(out + last, out + m_paperDots, 255);
    // White lines before a band are paper, not part of the picture below them: a band starts at
    // the picture's first line, so that the blocks of the adaptive threshold lie on the picture
    // and white paper does not pull the threshold of its top rows.
    if (m_greyRows == 0 && std::all_of(out, out + m_paperDots, [](std::uint8_t v) { return v == 255; })) {
        std::fill(m_row.begin(), m_row.end(), 0);
        PushRow(m_row.data());
        return;
    }
    if (++m_greyRows == kBandRows)
        ReduceGrey();
}

void ReceiptEncoder::ReduceGrey()
{
    if (m_greyRows == 0)
        return;
    const std::size_t dots = static_cast<std::size_t>(m_paperDots) * m_greyRows;
    std::span<std::uint8_t> grey(m_grey.data(), dots);
    // A band of white paper stays white whatever the reduction; it is the common case between
    // lines of text, so it is not reduced at all.
    const bool allWhite = std::all_of(grey.begin(), grey.end(), [](std::uint8_t v) { return v == 255; });
    if (!allWhite) {
        if (m_reduction == Reduction::Adaptive) {
            imaging::AdaptiveThreshold(grey, m_paperDots, m_greyRows);
        } else {
            imaging::ApplyDither(grey, m_paperDots, m_greyRows,
                                 m_reduction == Reduction::Diffusion ? imaging::Dither::FloydSteinberg
                                                                     : imaging::Dither::Ordered);
        }
    }
    for (int y = 0; y < m_greyRows; ++y) {
        if (allWhite)
            std::fill(m_row.begin(), m_row.end(), 0);
        else
            imaging::PackRow(grey.data() + static_cast<std::size_t>(y) * m_paperDots, m_paperDots, m_row.data());
        PushRow(m_row.data());
    }
    m_greyRows = 0;
}

void ReceiptEncoder::PushRow(const std::uint8_t* packed)
{
    if (Blank(packed, m_rowBytes)) {
        FlushBand();
        if (!(m_skipTopBlank && m_topOfPage))
            ++m_pendingFeed;
        return;
    }
    m_topOfPage = false;
    if (m_pendingFeed > 0) {
        Feed(m_pendingFeed);
        m_pendingFeed = 0;
    }
    m_band.insert(m_band.end(), packed, packed + m_rowBytes);
    if (++m_bandRows == kBandRows)
        FlushBand();
}

void ReceiptEncoder::FlushBand()
{
    if (m_bandRows == 0)
        return;
    m_out.append({kGs, 'v', '0', 0, static_cast<char>(m_rowBytes & 0xFF), static_cast<char>(m_rowBytes >> 8),
                  static_cast<char>(m_bandRows & 0xFF), static_cast<char>(m_bandRows >> 8)});
    m_out.append(reinterpret_cast<const char*>(m_band.data()), m_band.size());
    m_band.clear();
    m_bandRows = 0;
}

void ReceiptEncoder::Feed(int dots)
{
    // ESC J feeds at most 255 dots at a time.
    while (dots > 0) {
        const int step = std::min(dots, 255);
        m_out.append({kEsc, 'J', static_cast<char>(step)});
        dots -= step;
    }
}

void ReceiptEncoder::EndPage()
{
    if (m_format != LineFormat::OneBit)
        ReduceGrey();
    FlushBand();
    m_pendingFeed = 0; // the blank end of a page is not fed
    if (m_finishing.cut == CutWhen::AfterPage)
        Cut();
}

void ReceiptEncoder::EndJob()
{
    if (m_finishing.cut == CutWhen::AfterJob)
        Cut();
    if (m_finishing.drawer == DrawerWhen::After)
        Drawer();
}

void ReceiptEncoder::AbandonJob()
{
    if (m_finishing.cut != CutWhen::Never)
        Cut();
}

void ReceiptEncoder::Cut()
{
    // GS V 65/66 n: the printer feeds the paper to its cutter plus n dots, then cuts, so the last
    // printed line is never cut through.
    const int feed = std::clamp(m_finishing.feedBeforeCutMm, 0, 31) * kDotsPerMm;
    m_out.append({kGs, 'V', static_cast<char>(m_finishing.partialCut ? 66 : 65), static_cast<char>(feed)});
}

void ReceiptEncoder::Drawer()
{
    // ESC p m t1 t2: pin 2 (m 0) or pin 5 (m 1), on for 50 ms and off for 500 ms (2 ms units).
    m_out.append({kEsc, 'p', static_cast<char>(m_finishing.drawerPin == 5 ? 1 : 0), 25, static_cast<char>(250)});
}

std::string ReceiptEncoder::TakeOutput()
{
    std::string out;
    out.swap(m_out);
    return out;
}

} // namespace quorlin::printerapp
