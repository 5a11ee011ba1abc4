// Raster lines to printer bytes, read back by the virtual printer's interpreter: the receipt must
// hold exactly the page's dots, blank runs fed and not printed, the blank end of a page dropped.
#include "../vprinter/VprinterTestUtil.h"

#include "printerapp/ReceiptEncoder.h"

#include <gtest/gtest.h>

#include <functional>

namespace quorlin::printerapp {
namespace {

using vprinter::test::Bench;
using Dots = std::function<bool(int x, int y)>;

// A one-bit page of `width` x `height` dots drawn by `black`.
std::string EncodeOneBit(ReceiptEncoder& encoder, int width, int height, const Dots& black)
{
    encoder.StartPage(width, LineFormat::OneBit);
    std::vector<std::uint8_t> line(static_cast<std::size_t>((width + 7) / 8));
    for (int y = 0; y < height; ++y) {
        std::fill(line.begin(), line.end(), 0);
        for (int x = 0; x < width; ++x)
            if (black(x, y))
                line[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        encoder.Line(line);
    }
    encoder.EndPage();
    return encoder.TakeOutput();
}

// Feeds the bytes and takes the paper out of the printer, cut or not.
void Print(Bench& bench, const std::string& bytes)
{
    bench.Feed(bytes);
    bench.printer.Flush();
}

std::vector<int> BandHeights(const Bench& bench)
{
    std::vector<int> heights;
    for (const auto& e : bench.EventsNamed("GS v 0"))
        heights.push_back(e.value("height", 0));
    return heights;
}

std::vector<int> Feeds(const Bench& bench)
{
    std::vector<int> feeds;
    for (const auto& e : bench.EventsNamed("ESC J"))
        feeds.push_back(e.value("dots", 0));
    return feeds;
}

// Blocks of text-like rows with blank rows between and a blank end: every dot lands where the page
// has it, the blank runs become feeds and the blank end of the page is not fed.
TEST(ReceiptEncoder, OneBitPageComesOutAsDrawn)
{
    const Dots black = [](int x, int y) {
        const bool inBlock = (y >= 10 && y < 30) || (y >= 300 && y < 310);
        return inBlock && (x / 3 + y / 2) % 2 == 0;
    };
    ReceiptEncoder encoder(576, Finishing{.cut = CutWhen::Never}, Reduction::Adaptive);
    encoder.StartJob();
    const std::string bytes = encoder.TakeOutput() + EncodeOneBit(encoder, 576, 400, black);
    Bench bench(576);
    Print(bench, bytes);
    EXPECT_FALSE(bench.AnyError());
    EXPECT_EQ(BandHeights(bench), (std::vector<int>{20, 10}));
    EXPECT_EQ(Feeds(bench), (std::vector<int>{10, 255, 15})); // 270 blank rows in two feeds
    ASSERT_EQ(bench.receipts.size(), 1u);
    const auto& image = bench.receipts[0].image;
    ASSERT_EQ(image.height, 310) << "the 90 blank rows at the end are not fed";
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < 576; ++x)
            ASSERT_EQ(image.Get(x, y), black(x, y)) << x << "," << y;
}

// Pages wider than the paper lose equal parts on both sides, narrower ones are centred, whether
// the shift is whole bytes or not.
TEST(ReceiptEncoder, PageIsCentredOnThePaper)
{
    struct Case {
        int paper;
        int width;
    };
    for (const Case c : {Case{576, 640}, Case{576, 639}, Case{384, 463}, Case{576, 384}, Case{384, 377}}) {
        SCOPED_TRACE(testing::Message() << c.width << " dots on " << c.paper);
        // A vertical line at the page's middle column and one at each of its edges.
        const Dots black = [&](int x, int) { return x == c.width / 2 || x == 0 || x == c.width - 1; };
        ReceiptEncoder encoder(c.paper, Finishing{.cut = CutWhen::Never}, Reduction::Adaptive);
        Bench bench(c.paper);
        Print(bench, EncodeOneBit(encoder, c.width, 8, black));
        ASSERT_EQ(bench.receipts.size(), 1u);
        const int offset = (c.width - c.paper) / 2;
        for (int x = 0; x < c.paper; ++x)
            EXPECT_EQ(bench.receipts[0].image.Get(x, 0), black(x + offset, 0)) << x;
    }
}

// Tall content goes out in bands of at most kBandRows rows.
TEST(ReceiptEncoder, TallContentIsSplitIntoBands)
{
    ReceiptEncoder encoder(384, Finishing{.cut = CutWhen::Never}, Reduction::Adaptive);
    Bench bench(384);
    Print(bench, EncodeOneBit(encoder, 384, 600, [](int x, int) { return x % 2 == 0; }));
    EXPECT_EQ(BandHeights(bench), (std::vector<int>{kBandRows, kBandRows, 600 - 2 * kBandRows}));
    ASSERT_EQ(bench.receipts.size(), 1u);
    EXPECT_EQ(bench.receipts[0].image.height, 600);
}

// Grey pages: black and white stay as they are under every reduction, and a mid grey becomes
// about half the dots (the adaptive threshold, made for text, may pick either side of a flat grey).
TEST(ReceiptEncoder, GreyIsReducedByTheChosenReduction)
{
    for (const Reduction reduction : {Reduction::Adaptive, Reduction::Diffusion, Reduction::Ordered}) {
        SCOPED_TRACE(static_cast<int>(reduction));
        ReceiptEncoder encoder(576, Finishing{.cut = CutWhen::Never}, reduction);
        encoder.StartPage(576, LineFormat::Grey);
        std::vector<std::uint8_t> line(576);
        for (int y = 0; y < 300; ++y) {
            for (int x = 0; x < 576; ++x)
                line[static_cast<std::size_t>(x)] = x < 100 ? 0 : x < 200 ? 255 : 128;
            encoder.Line(line);
        }
        encoder.EndPage();
        Bench bench(576);
        Print(bench, encoder.TakeOutput());
        ASSERT_EQ(bench.receipts.size(), 1u);
        const auto& image = bench.receipts[0].image;
        ASSERT_EQ(image.height, 300);
        int grey = 0;
        for (int y = 0; y < 300; ++y) {
            for (int x = 0; x < 200; ++x)
                ASSERT_EQ(image.Get(x, y), x < 100) << x << "," << y;
            for (int x = 200; x < 576; ++x)
                grey += image.Get(x, y) ? 1 : 0;
        }
        const double share = grey / (300.0 * 376);
        if (reduction != Reduction::Adaptive) {
            EXPECT_GT(share, 0.4);
            EXPECT_LT(share, 0.6);
        }
    }
}

// The bytes of a grey ramp and of a photograph-like picture, three bands tall, against checksums
// of what the encoder sent before its reductions were made faster: a faster reduction must still
// set the same dots. An intended change of the dots changes these sums, and says so here.
TEST(ReceiptEncoder, GreyReductionsKeepTheirDots)
{
    using Picture = std::function<std::uint8_t(int x, int y)>;
    const Picture ramp = [](int x, int y) { return static_cast<std::uint8_t>((x * 255 / 575 + y / 3) % 256); };
    const Picture photo = [](int x, int y) {
        return static_cast<std::uint8_t>((x * 255 / 576 + y * 3 + (x ^ y) % 17 + (x * y) % 29) % 256);
    };
    struct Case {
        const char* name;
        const Picture& picture;
        Reduction reduction;
        std::uint64_t sum;
    };
    const Case cases[] = {
        {"ramp adaptive", ramp, Reduction::Adaptive, 9813088667895189978u},
        {"ramp diffusion", ramp, Reduction::Diffusion, 9057673232407875528u},
        {"ramp ordered", ramp, Reduction::Ordered, 7860891439858296578u},
        {"photo adaptive", photo, Reduction::Adaptive, 7098658028398087394u},
        {"photo diffusion", photo, Reduction::Diffusion, 1126943527630989959u},
        {"photo ordered", photo, Reduction::Ordered, 3549643601048744330u},
    };
    for (const Case& c : cases) {
        ReceiptEncoder encoder(576, Finishing{.cut = CutWhen::Never}, c.reduction);
        encoder.StartPage(576, LineFormat::Grey);
        std::vector<std::uint8_t> line(576);
        for (int y = 0; y < 2 * kBandRows + 100; ++y) {
            for (int x = 0; x < 576; ++x)
                line[static_cast<std::size_t>(x)] = c.picture(x, y);
            encoder.Line(line);
        }
        encoder.EndPage();
        std::uint64_t sum = 14695981039346656037u; // FNV-1a
        for (const char byte : encoder.TakeOutput())
            sum = (sum ^ static_cast<std::uint8_t>(byte)) * 1099511628211u;
        EXPECT_EQ(sum, c.sum) << c.name;
    }
}

// A picture centred on a long page, as PAPPL draws JPEG and PNG jobs: with skipTopBlank the paper
// above it is not fed, while the blank lines inside it still are; a document page keeps its top.
TEST(ReceiptEncoder, PicturePagesDropTheirBlankTop)
{
    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip);
        ReceiptEncoder encoder(576, Finishing{.cut = CutWhen::Never}, Reduction::Adaptive);
        encoder.StartPage(576, LineFormat::Grey, skip);
        std::vector<std::uint8_t> line(576);
        for (int y = 0; y < 500; ++y) {
            const bool picture = (y >= 100 && y < 200) || (y >= 250 && y < 300);
            for (int x = 0; x < 576; ++x)
                line[static_cast<std::size_t>(x)] = picture && (x / 8 + y / 8) % 2 ? 0 : 255;
            encoder.Line(line);
        }
        encoder.EndPage();
        Bench bench(576);
        Print(bench, encoder.TakeOutput());
        EXPECT_EQ(Feeds(bench), skip ? std::vector<int>{50} : (std::vector<int>{100, 50}));
        EXPECT_EQ(BandHeights(bench), (std::vector<int>{100, 50}));
    }
}

// Black8 lines count from white: 255 is black.
TEST(ReceiptEncoder, Black8IsInverted)
{
    ReceiptEncoder encoder(384, Finishing{.cut = CutWhen::Never}, Reduction::Adaptive);
    encoder.StartPage(384, LineFormat::Black8);
    std::vector<std::uint8_t> line(384, 0);
    std::fill(line.begin(), line.begin() + 50, 255);
    for (int y = 0; y < 20; ++y)
        encoder.Line(line);
    encoder.EndPage();
    Bench bench(384);
    Print(bench, encoder.TakeOutput());
    ASSERT_EQ(bench.receipts.size(), 1u);
    EXPECT_TRUE(bench.receipts[0].image.Get(10, 5));
    EXPECT_FALSE(bench.receipts[0].image.Get(60, 5));
}

// Cuts and drawer pulses as the finishing asks, on a job of two pages.
TEST(ReceiptEncoder, FinishingCutsAndOpensTheDrawer)
{
    struct Case {
        Finishing finishing;
        std::vector<std::string> expected; // the cut and drawer events in order, "band" for a page
    };
    const std::vector<Case> cases{
        {{.cut = CutWhen::AfterJob}, {"band", "band", "full 24"}},
        {{.cut = CutWhen::AfterPage, .partialCut = true, .feedBeforeCutMm = 5},
         {"band", "partial 40", "band", "partial 40"}},
        {{.cut = CutWhen::Never, .drawer = DrawerWhen::Before, .drawerPin = 5}, {"pin 5", "band", "band"}},
        {{.cut = CutWhen::AfterJob, .feedBeforeCutMm = 0, .drawer = DrawerWhen::After},
         {"band", "band", "full 0", "pin 2"}},
    };
    for (const Case& c : cases) {
        ReceiptEncoder encoder(384, c.finishing, Reduction::Adaptive);
        encoder.StartJob();
        std::string bytes = encoder.TakeOutput();
        for (int page = 0; page < 2; ++page)
            bytes += EncodeOneBit(encoder, 384, 4, [](int, int) { return true; });
        encoder.EndJob();
        bytes += encoder.TakeOutput();
        Bench bench(384);
        bench.Feed(bytes);
        std::vector<std::string> seen;
        for (const auto& e : bench.events) {
            const std::string cmd = e.value("cmd", "");
            if (cmd == "GS v 0")
                seen.push_back("band");
            else if (cmd == "GS V")
                seen.push_back(e.value("cut", "") + " " + std::to_string(e.value("feedDots", -1)));
            else if (cmd == "ESC p")
                seen.push_back("pin " + std::to_string(e.value("pin", -1)));
        }
        EXPECT_EQ(seen, c.expected);
        EXPECT_FALSE(bench.AnyError());
    }
}

} // namespace
} // namespace quorlin::printerapp
