// The printer application among the programs around it: a CUPS queue made by IPP Everywhere that
// prints a PDF and a photograph to it, damaged pictures and a printer that drops the line, sixteen
// printers printing at once, and its web pages in a browser. What the virtual printers print is
// read back as a person would: the QR code with a scanner, the text with OCR, the photograph
// against our own reduction of it.
#include "ServerFixture.h"

#include "commands/QrSymbol.h"
#include "imaging/Image.h"
#include "imaging/MonoBitmap.h"
#include "support/CupsScheduler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorlin::printerapp {
namespace {

using namespace test;

// A one-page PDF of 80 x 297 mm: lines of bold text from the top, then a QR code of `qrText` with
// modules of 1 mm (8 printer dots), drawn as filled squares.
std::string TextAndQrPdf(const std::vector<std::string>& lines, const std::string& qrText)
{
    constexpr double kWidth = 226.77, kHeight = 841.89, kLeft = 28, kModule = 72 / 25.4;
    std::string content = "BT /F1 20 Tf\n";
    double y = kHeight - 40;
    for (const std::string& line : lines) {
        content += "1 0 0 1 " + std::to_string(kLeft) + " " + std::to_string(y) + " Tm (" + line + ") Tj\n";
        y -= 30;
    }
    content += "ET\n";
    const commands::QrSymbol qr = commands::EncodeQrSymbol(qrText, QR_ECLEVEL_M);
    const double top = y - 10;
    for (int row = 0; row < qr->width; ++row)
        for (int col = 0; col < qr->width; ++col)
            if (qr->data[row * qr->width + col] & 1)
                content += std::to_string(kLeft + col * kModule) + " " + std::to_string(top - (row + 1) * kModule) +
                           " " + std::to_string(kModule) + " " + std::to_string(kModule) + " re\n";
    content += "f\n";

    const std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(kWidth) + " " + std::to_string(kHeight) +
            "] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Black and white dots, row after row.
struct Dots {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> black; // 1 = black

    bool At(int x, int y) const { return black[static_cast<std::size_t>(y) * width + x] != 0; }
};

Dots DotsOfPng(const fs::path& png)
{
    Dots dots;
    const auto image = imaging::DecodeImageFile(png.string());
    if (!image)
        return dots;
    dots.width = image->width;
    dots.height = image->height;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            dots.black.push_back(image->row(y)[x * 4] < 128 ? 1 : 0);
    return dots;
}

Dots DotsOfMono(const MonoBitmap& bitmap)
{
    Dots dots{bitmap.width, bitmap.height, {}};
    const int rowBytes = (bitmap.width + 7) / 8;
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x)
            dots.black.push_back((bitmap.data[static_cast<std::size_t>(y * rowBytes + x / 8)] >> (7 - x % 8)) & 1);
    return dots;
}

struct Box {
    int left = 0, top = 0, width = 0, height = 0;
};

// The smallest box around every black dot.
Box InkBox(const Dots& dots)
{
    int left = dots.width, right = -1, top = dots.height, bottom = -1;
    for (int y = 0; y < dots.height; ++y)
        for (int x = 0; x < dots.width; ++x)
            if (dots.At(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? Box{} : Box{left, top, right - left + 1, bottom - top + 1};
}

// How far two reductions of one picture are apart as a reader sees them: the share of black dots
// in each cell of `cell` x `cell` dots compared, the mean of the differences over the cells (0 the
// same tones everywhere, 1 black where the other is white). `a` is read from `at`, `b` from its
// corner, over the size both have.
double ToneDifference(const Dots& a, Box at, const Dots& b, int cell)
{
    const int width = std::min(at.width, b.width), height = std::min(at.height, b.height);
    double sum = 0;
    int cells = 0;
    for (int cy = 0; cy + cell <= height; cy += cell)
        for (int cx = 0; cx + cell <= width; cx += cell) {
            int inA = 0, inB = 0;
            for (int y = cy; y < cy + cell; ++y)
                for (int x = cx; x < cx + cell; ++x) {
                    inA += a.At(at.left + x, at.top + y);
                    inB += b.At(x, y);
                }
            sum += std::abs(inA - inB) / double(cell * cell);
            ++cells;
        }
    return cells ? sum / cells : 1.0;
}

std::string Ocr(const fs::path& png)
{
    return Shell("tesseract " + png.string() + " - --psm 6 2>/dev/null").first;
}

// The receipt of a PDF with text and a QR code and the receipt of a photograph, each sent with lp
// to a CUPS queue that lpadmin made with IPP Everywhere from the printer application's own
// description: CUPS renders the PDF to PWG raster, passes the JPEG on as it is, and the
// application reduces both for the printer.
TEST_F(PrinterApp, PdfAndPhotoThroughACupsEverywhereQueue)
{
    if (const std::string why = quorlin::test::CupsScheduler::WhyUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    const quorlin::test::CupsScheduler cups;
    VirtualPrinter printer("127.0.44.1", 80, m_dir.path());
    AddPrinter("counter", "receipt_80mm", printer.Uri());
    const auto [made, madeStatus] =
        Shell("/usr/sbin/lpadmin -p counter -E -v " + PrinterUri("counter") + " -m everywhere");
    ASSERT_EQ(madeStatus, 0) << made;

    const std::string qrText = "QUORLIN-RECEIPT-4711";
    const fs::path pdf = m_dir / "receipt.pdf";
    WriteFile(pdf, TextAndQrPdf({"RECEIPT 4711", "TOTAL 12.50"}, qrText));
    const fs::path photo = m_dir / "photo.jpg";
    // A photograph of clouds with a black frame that shows where it lies on the receipt.
    ASSERT_EQ(Shell("convert -size 800x500 -seed 7 plasma:fractal -colorspace gray -auto-level -bordercolor black "
                    "-border 4 -quality 90 " +
                    photo.string())
                  .second,
              0);
    for (const fs::path& file : {pdf, photo}) {
        const auto [out, status] = Shell("lp -d counter " + file.string());
        ASSERT_EQ(status, 0) << out;
    }
    for (int id : {1, 2}) {
        const JobState job = WaitJobEnd("counter", id, 60s);
        EXPECT_EQ(job.state, IPP_JSTATE_COMPLETED) << id << ": " << job.message;
    }

    const fs::path text = printer.Receipt(1);
    EXPECT_EQ(Shell("zbarimg --nodbus --raw -q " + text.string()).first, qrText + "\n");
    const std::string read = Ocr(text);
    EXPECT_NE(read.find("RECEIPT 4711"), std::string::npos) << read;
    EXPECT_NE(read.find("TOTAL 12.50"), std::string::npos) << read;

    // The photograph against our own reduction of it at the width it was printed. Both reduce grey
    // with the same adaptive threshold, but from pictures scaled by different code, and the
    // printer application finds its thresholds for each band of 256 lines where ours sees the
    // whole picture: single dots differ along every edge between black and white, and a band's
    // tones may shift a little. Compared as the share of black in cells of 1 mm (8 x 8 dots), the
    // two differ by 0.064 on average; the same picture 2 mm lower differs by 0.11 and upside down
    // by 0.74, so 0.09 lets the known differences through and fails a picture out of place.
    const fs::path photoReceipt = printer.Receipt(2);
    const Dots printed = DotsOfPng(photoReceipt);
    const Box frame = InkBox(printed);
    ASSERT_GT(frame.width, 500);
    EXPECT_LT(frame.top, 8) << "no blank paper above the photograph";
    const auto ours = [&](const fs::path& picture) {
        MonoBitmap bitmap;
        EXPECT_GT(bitmap.load(picture.string(), MonoBitmap::Layout::Row, frame.width), 0);
        return DotsOfMono(bitmap);
    };
    const Dots same = ours(photo);
    EXPECT_LE(std::abs(same.height - frame.height), 2) << "the proportions are kept";
    const fs::path flipped = m_dir / "flipped.jpg";
    ASSERT_EQ(Shell("convert " + photo.string() + " -flip " + flipped.string()).second, 0);
    const double difference = ToneDifference(printed, frame, same, 8);
    const double upsideDown = ToneDifference(printed, frame, ours(flipped), 8);
    Box lower = frame; // 2 mm, 16 dots, further down the paper
    lower.top += 16;
    lower.height -= 16;
    const double shifted = ToneDifference(printed, lower, same, 8);
    std::cout << "photograph: " << frame.width << " x " << frame.height << " dots, tone difference " << difference
              << ", upside down " << upsideDown << ", 2 mm lower " << shifted << std::endl;
    EXPECT_LT(difference, 0.09);
    EXPECT_GT(upsideDown, 0.09);
    EXPECT_GT(shifted, 0.09);
}

// The peak memory of a process in MB, as the kernel counts it.
double PeakMegabytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024;
    return -1;
}

// A JPEG of 64 x 64 dots whose header claims `width` x `height`.
std::string JpegClaiming(const fs::path& dir, int width, int height)
{
    const fs::path small = dir / "small.jpg";
    Shell("convert -size 64x64 gradient:white-black " + small.string());
    std::string jpeg = ReadFile(small);
    // The frame header: FF C0 (or C2 when progressive), length, precision, height, width.
    for (std::size_t at = 0; at + 9 < jpeg.size(); ++at)
        if (jpeg[at] == '\xFF' && (jpeg[at + 1] == '\xC0' || jpeg[at + 1] == '\xC2')) {
            jpeg[at + 5] = static_cast<char>(height >> 8);
            jpeg[at + 6] = static_cast<char>(height & 0xFF);
            jpeg[at + 7] = static_cast<char>(width >> 8);
            jpeg[at + 8] = static_cast<char>(width & 0xFF);
            return jpeg;
        }
    return {};
}

// A picture job cancelled just as it is about to start has lost its file by the time it would be
// decoded: the job ends, the server goes on.
TEST_F(PrinterApp, PictureJobsCancelledAsTheyStartLeaveTheServerServing)
{
    VirtualPrinter printer("127.0.44.20", 80, m_dir.path());
    AddPrinter("busy", "receipt_80mm", printer.Uri());
    const fs::path photo = m_dir / "small.jpg";
    ASSERT_EQ(Shell("convert -size 64x64 gradient:white-black " + photo.string()).second, 0);
    // The job before it ends at about the time of the cancel, and PAPPL starts the next job then.
    for (int i = 0; i < 30; ++i) {
        ASSERT_GT(Submit("busy", photo, "image/jpeg"), 0) << cupsLastErrorString();
        const int id = Submit("busy", photo, "image/jpeg");
        ASSERT_GT(id, 0) << cupsLastErrorString();
        Cancel("busy", id);
        ASSERT_TRUE(m_server.Running()) << "after job " << i;
    }
    const int last = Submit("busy", photo, "image/jpeg");
    EXPECT_EQ(WaitJobEnd("busy", last).state, IPP_JSTATE_COMPLETED);
    EXPECT_TRUE(m_server.Running());
}

// A picture too large to be a receipt, and a printer that drops the connection in the middle of a
// job: each job ends with its reason, the next job prints, and the server stays small.
TEST_F(PrinterApp, HugePicturesAndALostPrinterEndJobsAndTheServerGoesOn)
{
    VirtualPrinter printer("127.0.44.10", 80, m_dir.path());
    AddPrinter("fragile", "receipt_80mm", printer.Uri());
    const fs::path huge = m_dir / "huge.jpg";
    const std::string claim = JpegClaiming(m_dir.path(), 16000, 16000);
    ASSERT_FALSE(claim.empty());
    WriteFile(huge, claim);
    const fs::path long_ = m_dir / "long.pwg";
    WriteRaster(long_, 639, 4000, true, [](int x, int y) { return (x / 4 + y / 4) % 2 == 0; });
    const fs::path good = m_dir / "good.pwg";
    WriteRaster(good, 639, 300, true, Receiptish);

    // Each case: the reason its job ends with, a part of its message, and the most picture bands
    // of it that reach the printer. Of the 16 bands of the long job, the first is whole in the
    // 20000 bytes the printer takes before it drops the line; nothing may reach it on a new
    // connection, where the failed write (from the middle of a band) and the rest of the job
    // printed 10 more bands before these fixes.
    struct Case {
        const char* what;
        std::function<int()> submit;
        const char* reason;
        const char* message;
        std::size_t bands;
    };
    const Case cases[] = {
        {"16000 x 16000 JPEG", [&] { return Submit("fragile", huge, "image/jpeg"); }, "document-unprintable-error",
         "aborted", 0},
        {"connection reset",
         [&] {
             EXPECT_EQ(printer.Control("fault reset 20000"), "ok\n");
             return Submit("fragile", long_, "image/pwg-raster");
         },
         "aborted-by-system", "Connection reset by peer", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t bandsBefore = printer.BandHeights().size();
        const int id = c.submit();
        ASSERT_GT(id, 0) << cupsLastErrorString();
        const JobState job = WaitJobEnd("fragile", id);
        EXPECT_EQ(job.state, IPP_JSTATE_ABORTED) << job.message;
        EXPECT_NE(job.reasons.find(c.reason), std::string::npos) << job.reasons;
        EXPECT_NE(job.message.find(c.message), std::string::npos) << job.message;
        std::cout << c.what << ": " << job.message << " (" << job.reasons << ")" << std::endl;
        const int next = Submit("fragile", good, "image/pwg-raster");
        EXPECT_EQ(WaitJobEnd("fragile", next).state, IPP_JSTATE_COMPLETED);
        const auto heights = printer.BandHeights();
        ASSERT_GE(heights.size(), bandsBefore + 2);
        EXPECT_LE(heights.size() - bandsBefore - 2, c.bands);
        EXPECT_EQ(std::vector<int>(heights.end() - 2, heights.end()), (std::vector<int>{40, 10}));
        // The next receipt is that job's alone: what the broken job printed was cut off before it.
        const Box after = InkBox(DotsOfPng(printer.Receipt(printer.Events("receipt").size())));
        EXPECT_EQ(after.top, 20);
        EXPECT_EQ(after.height, 190);
    }
    ASSERT_TRUE(m_server.Running());
    const double peak = PeakMegabytes(m_server.Pid());
    std::cout << "server peak memory: " << peak << " MB" << std::endl;
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 100);
}

// Sixteen printers on one server, a job sent to each at the same moment: every receipt comes out
// whole, dot for dot the same on each printer.
TEST_F(PrinterApp, SixteenPrintersPrintAtOnce)
{
    constexpr int kPrinters = 16, kRows = 1000;
    std::vector<std::unique_ptr<VirtualPrinter>> printers;
    for (int i = 0; i < kPrinters; ++i)
        printers.push_back(std::make_unique<VirtualPrinter>("127.0.45." + std::to_string(i + 1), 80, m_dir.path(),
                                                            std::vector<std::string>{}, false));
    std::vector<std::thread> adders;
    for (int i = 0; i < kPrinters; ++i)
        adders.emplace_back([&, i] {
            EXPECT_TRUE(printers[i]->Ready());
            AddPrinter("p" + std::to_string(i), "receipt_80mm", printers[i]->Uri());
        });
    for (std::thread& t : adders)
        t.join();
    ASSERT_FALSE(HasFailure());
    const fs::path file = m_dir / "job.pwg";
    WriteRaster(file, 639, kRows, true, [](int x, int y) { return (x / 4 + y / 4) % 2 == 0 || x == y; });
    std::vector<int> ids(kPrinters);
    std::vector<std::thread> senders;
    for (int i = 0; i < kPrinters; ++i)
        senders.emplace_back([&, i] { ids[i] = Submit("p" + std::to_string(i), file, "image/pwg-raster"); });
    for (std::thread& t : senders)
        t.join();
    const fs::path firstReceipt = printers[0]->Receipt(1);
    EXPECT_EQ(InkBox(DotsOfPng(firstReceipt)).height, kRows);
    const std::string first = ReadFile(firstReceipt);
    for (int i = 0; i < kPrinters; ++i) {
        SCOPED_TRACE("printer " + std::to_string(i));
        ASSERT_GT(ids[i], 0);
        const JobState job = WaitJobEnd("p" + std::to_string(i), ids[i], 60s);
        EXPECT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message;
        EXPECT_EQ(printers[i]->BandHeights(), (std::vector<int>{256, 256, 256, 232}));
        const std::string png = ReadFile(printers[i]->Receipt(1));
        EXPECT_TRUE(!png.empty() && png == first) << "the same dots as the first printer's";
    }
    for (const auto& printer : printers)
        printer->Terminate();
}

// A printer's web pages in a headless browser: its page shows the printer's state with what the
// printer reports, its printing defaults page the receipt options, and the
// screenshot is a picture of the page whose words OCR reads back.
TEST_F(PrinterApp, WebPagesShowStateAndOptionsInABrowser)
{
    VirtualPrinter printer("127.0.44.20", 80, m_dir.path());
    ASSERT_EQ(printer.Control("status paper-near-end on"), "ok\n");
    AddPrinter("front", "receipt_80mm", printer.Uri());
    ASSERT_TRUE(WaitFor(
        [&] { return PrinterAttribute("front", "printer-state-reasons").find("media-low") != std::string::npos; }, 5s));

    // Root may run chromium only without its sandbox.
    const std::string browser =
        "chromium --headless --no-sandbox --disable-gpu --user-data-dir=" + (m_dir / "browser").string() + " ";
    const std::string page = "http://127.0.0.1:" + std::to_string(m_port) + "/front";
    const auto [state, status] = Shell(browser + "--dump-dom " + page + " 2>/dev/null");
    if (status != 0 && state.find("<html") == std::string::npos)
        GTEST_SKIP() << "chromium cannot start here (" << status << "): " << Shell(browser + "--version").first;
    for (const char* shown : {"Idle", "Replace paper soon", "Receipt printer, 80 mm paper"})
        EXPECT_NE(state.find(shown), std::string::npos) << shown << "\n" << state;
    const std::string defaults = Shell(browser + "--dump-dom " + page + "/printing 2>/dev/null").first;
    for (const char* shown : {"cut-when:", "After Job", "cut-type:", "cut-feed:", "drawer-when:", "Before Job",
                              "drawer-pin:", "grey-reduction:", "Error Diffusion"})
        EXPECT_NE(defaults.find(shown), std::string::npos) << shown << "\n" << defaults;

    const fs::path shot = m_dir / "page.png";
    Shell(browser + "--window-size=800,600 --force-device-scale-factor=2 --screenshot=" + shot.string() + " " + page);
    const Dots dots = DotsOfPng(shot);
    ASSERT_EQ(dots.width, 1600) << "a screenshot of the page";
    ASSERT_EQ(dots.height, 1200);
    const double dark = std::count(dots.black.begin(), dots.black.end(), 1) / double(dots.black.size());
    EXPECT_GT(dark, 0.01) << "not blank";
    EXPECT_LT(dark, 0.6) << "not a dark error page";
    const std::string read = Ocr(shot);
    EXPECT_NE(read.find("Idle"), std::string::npos) << read;
    EXPECT_NE(read.find("Replace paper soon"), std::string::npos) << read;
}

} // namespace
} // namespace quorlin::printerapp
