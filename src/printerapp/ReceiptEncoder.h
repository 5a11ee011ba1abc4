// Raster lines of a print job turned into the bytes a receipt printer takes: dots go out as GS v 0
// bands, runs of blank lines as paper feeds, and blank lines at the end of a page not at all, so a
// receipt is as long as its content. Grey lines are reduced to dots here, with the reductions of
// the picture commands. No printing framework types: the printer application feeds it lines and
// sends what it hands back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quorlin::printerapp {

// How grey becomes dots.
enum class Reduction {
    Adaptive,  // the printers' block threshold: text and line art stay crisp
    Diffusion, // error diffusion: photographs keep their tones
    Ordered,   // an ordered pattern: quick, even tones on large areas
};

enum class CutWhen { AfterPage, AfterJob, Never };
enum class DrawerWhen { Never, Before, After };

struct Finishing {
    CutWhen cut = CutWhen::AfterJob;
    bool partialCut = false;
    int feedBeforeCutMm = 3; // paper fed past the cutter before the cut, 0 to 31 mm
    DrawerWhen drawer = DrawerWhen::Never;
    int drawerPin = 2; // 2 or 5
};

// How the lines of a page are stored.
enum class LineFormat {
    OneBit, // one bit a dot, set = black, the leftmost dot in bit 7
    Grey,   // one byte a dot, 0 black to 255 white
    Black8, // one byte a dot, 0 white to 255 black
};

// Rows in one GS v 0 band. At 80 mm a band of 256 rows is 18 KB: under the 32 KB many printers
// take in one picture command, and the 8 bytes of its header are nothing beside it. A band costs
// the printer a pause while it takes the whole picture in before printing it, so much taller bands
// make the paper move in jerks, and much shorter ones add a header and a stop every few
// millimetres. 256 rows is also a multiple of the 64-row blocks of the adaptive threshold, so a
// band of grey is reduced with whole blocks.
inline constexpr int kBandRows = 256;

// Dots a millimetre at 203 dpi, rounded as the printers do.
inline constexpr int kDotsPerMm = 8;

class ReceiptEncoder {
public:
    ReceiptEncoder(int paperDots, Finishing finishing, Reduction reduction);

    // The printer reset, and the drawer pulse when it opens before the job. `cutLeftover` cuts off
    // first what a job that lost its printer left printed and uncut, so that it does not lead the
    // next receipt.
    void StartJob(bool cutLeftover = false);
    // A page of `width` dots a line. Wider pages lose equal parts on both sides, narrower ones are
    // centred. `skipTopBlank` drops the blank lines above the first printed one, for pages whose
    // top is no margin the sender chose: a picture centred on the length of a page is preceded by
    // blank paper that a roll does not need.
    void StartPage(int width, LineFormat format, bool skipTopBlank = false);
    // One line of the page, in the page's format; shorter lines count as white past their end.
    void Line(std::span<const std::uint8_t> line);
    void EndPage();
    // The cut after the job and the drawer pulse after it.
    void EndJob();
    // A job that ends early: what was printed is cut off (unless cuts are off), the drawer stays shut.
    void AbandonJob();

    // The bytes produced so far, handed over and forgotten.
    std::string TakeOutput();
    std::size_t PendingOutput() const { return m_out.size(); }

    int PaperDots() const { return m_paperDots; }

private:
    void PushRow(const std::uint8_t* packed);
    void FlushBand();
    void ReduceGrey();
    void Feed(int dots);
    void Cut();
    void Drawer();

    int m_paperDots;
    int m_rowBytes;
    Finishing m_finishing;
    Reduction m_reduction;

    int m_width = 0;
    int m_offset = 0; // the page's dot at the paper's left edge (negative: paper margin)
    LineFormat m_format = LineFormat::OneBit;

    std::vector<std::uint8_t> m_grey; // grey rows waiting for reduction, paper wide
    int m_greyRows = 0;
    std::vector<std::uint8_t> m_band; // packed rows of the band being built
    int m_bandRows = 0;
    std::vector<std::uint8_t> m_row; // one packed row
    int m_pendingFeed = 0;           // blank rows seen since the last printed one
    bool m_skipTopBlank = false;
    bool m_topOfPage = true; // nothing printed on the page yet
    std::string m_out;
};

} // namespace quorlin::printerapp
