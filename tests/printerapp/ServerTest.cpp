// The printer application as a process of its own, on 127.0.0.1 with a state folder of its own,
// its queues on virtual printers on loopback: jobs in, the printer's bytes and receipts out, and
// CUPS's own conformance tests against a queue of each driver.
#include "ServerFixture.h"
#include "support/NetNamespace.h"

namespace quorlin::printerapp {
namespace {

using namespace test;

TEST_F(PrinterApp, RasterJobsComeOutWholeOnEachPaper)
{
    struct Case {
        const char* driver;
        int paper;
        int pageWidth;
        bool oneBit;
    };
    const Case cases[] = {{"receipt_80mm", 80, 639, true}, {"receipt_58mm", 58, 463, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        VirtualPrinter printer("127.0.41." + std::to_string(++n), c.paper, m_dir.path());
        const std::string queue = std::string("q") + c.driver;
        AddPrinter(queue, c.driver, printer.Uri());
        const fs::path file = m_dir / (queue + ".pwg");
        WriteRaster(file, c.pageWidth, 300, c.oneBit, Receiptish);
        const int id = Submit(queue, file, "image/pwg-raster");
        ASSERT_GT(id, 0) << cupsLastErrorString();
        const JobState job = WaitJobEnd(queue, id);
        EXPECT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message;
        EXPECT_EQ(printer.BandHeights(), (std::vector<int>{40, 10}));
        const auto feeds = printer.Events("ESC J");
        ASSERT_EQ(feeds.size(), 2u) << "the leading and the middle blank rows, never the end";
        EXPECT_EQ(feeds[0].value("dots", 0), 20);
        EXPECT_EQ(feeds[1].value("dots", 0), 140);
        const auto cuts = printer.Events("GS V");
        ASSERT_EQ(cuts.size(), 1u);
        EXPECT_EQ(cuts[0].value("cut", ""), "full");
    }
}

// Raw printer bytes reach the printer unchanged, whichever of the two raw formats they come as.
TEST_F(PrinterApp, RawJobsReachThePrinterByteForByte)
{
    VirtualPrinter printer("127.0.41.10", 80, m_dir.path());
    AddPrinter("raw", "receipt_80mm", printer.Uri());
    std::string receipt = "\x1B@\x1B"
                          "a\x01\x1D!\x11TOTAL 12.50\n\x1D!\x00";
    receipt += "\x1D(k\x04\x00\x31\x41\x32\x00\x1D(k\x03\x00\x31\x43\x06\x1D(k\x0A\x00\x31\x50\x30receipt\x1D(k"
               "\x03\x00\x31\x51\x30\n";
    receipt += std::string("\x00\x01\xFE\xFF\n", 5) + "\x1DV\x41\x10";
    int n = 0;
    for (const char* format : {"application/vnd.escpos", "application/octet-stream"}) {
        SCOPED_TRACE(format);
        const std::string marked = receipt + "job " + std::to_string(++n) + "\n";
        const fs::path file = m_dir / "raw.bin";
        test::WriteFile(file, marked);
        const int id = Submit("raw", file, format);
        ASSERT_GT(id, 0) << cupsLastErrorString();
        EXPECT_EQ(WaitJobEnd("raw", id).state, IPP_JSTATE_COMPLETED);
        EXPECT_NE(printer.Raw().find(marked), std::string::npos);
    }
}

// USB printer-class nodes and serial ports through the link, and the USB printers and serial
// ports the computer has in the devices list.
TEST_F(PrinterApp, UsbAndSerialDevices)
{
    const fs::path usbRoot = m_dir / "usb";
    VirtualPrinter printer("127.0.41.60", 80, m_dir.path(),
                           {"--raw-port", "off", "--serial", "--usb-root", usbRoot.string()});
    const std::string usbNode = printer.Channel("usb");
    const std::string serialNode = printer.Channel("serial");
    ASSERT_FALSE(usbNode.empty());
    ASSERT_FALSE(serialNode.empty());
    AddPrinter("usb", "receipt_80mm", "usblp://" + usbNode);
    AddPrinter("serial", "receipt_58mm", "serial://" + serialNode + "?baud=115200");
    for (const auto& [queue, channel] : {std::pair{"usb", "usb"}, std::pair{"serial", "serial"}}) {
        SCOPED_TRACE(queue);
        const std::string receipt = std::string("\x1B@through ") + queue + "\n\x1DV\x41\x10";
        test::WriteFile(m_dir / "raw.bin", receipt);
        const int id = Submit(queue, m_dir / "raw.bin", "application/vnd.escpos");
        ASSERT_GT(id, 0) << cupsLastErrorString();
        EXPECT_EQ(WaitJobEnd(queue, id).state, IPP_JSTATE_COMPLETED);
        // A serial line may still hold the end of the job when it completes.
        EXPECT_TRUE(
            WaitFor([&, channel = channel] { return printer.Raw(channel).find(receipt) != std::string::npos; }, 5s));
        EXPECT_NE(printer.Raw(channel).find("\x1Bv", 0), std::string::npos) << "the status was asked on it";
    }
    const std::string env =
        "QUORLIN_SYSFS_ROOT=" + (usbRoot / "sys").string() + " QUORLIN_DEV_ROOT=" + (usbRoot / "dev").string() + " ";
    // The list also searches the network for printers: from a network of its own, so that the
    // search's broadcast never leaves this computer.
    if (const auto why = quorlin::test::NamespaceUnavailable(); !why.empty())
        GTEST_SKIP() << "the device list searches the network: " << why;
    const quorlin::test::NetNamespace quiet;
    const auto inside = quiet.Enter();
    const auto listed = Shell(env + QUORLIN_PRINTER_APP + " devices").first;
    EXPECT_NE(listed.find("usblp://" + (usbRoot / "dev/usb/lp0").string()), std::string::npos) << listed;
}

// The printer's conditions reach the queue within a few seconds, and a job that meets an empty
// printer waits and comes out whole once paper is loaded.
TEST_F(PrinterApp, StatusReachesTheQueueAndAJobWaitsForPaper)
{
    VirtualPrinter printer("127.0.41.20", 80, m_dir.path());
    AddPrinter("status", "receipt_80mm", printer.Uri());
    struct Case {
        const char* flag;
        const char* reason;
    };
    for (const Case c : {Case{"paper-out", "media-empty"}, Case{"paper-near-end", "media-low"},
                         Case{"cover-open", "cover-open"}, Case{"offline", "other"}}) {
        SCOPED_TRACE(c.flag);
        ASSERT_EQ(printer.Control(std::string("status ") + c.flag + " on"), "ok\n");
        EXPECT_TRUE(WaitFor(
            [&] { return PrinterAttribute("status", "printer-state-reasons").find(c.reason) != std::string::npos; },
            5s))
            << PrinterAttribute("status", "printer-state-reasons");
        ASSERT_EQ(printer.Control(std::string("status ") + c.flag + " off"), "ok\n");
        EXPECT_TRUE(WaitFor(
            [&] { return PrinterAttribute("status", "printer-state-reasons").find(c.reason) == std::string::npos; },
            5s));
    }

    ASSERT_EQ(printer.Control("status paper-out on"), "ok\n");
    EXPECT_TRUE(
        WaitFor([&] { return PrinterAttribute("status", "printer-supply").find("level=0;") != std::string::npos; }, 5s))
        << PrinterAttribute("status", "printer-supply");
    const fs::path file = m_dir / "wait.pwg";
    WriteRaster(file, 639, 300, true, Receiptish);
    // PAPPL takes PWG raster as it arrives, so the request stays open while the job waits.
    int id = 0;
    std::thread sender([&] { id = Submit("status", file, "image/pwg-raster"); });
    JobState waiting;
    EXPECT_TRUE(WaitFor(
        [&] {
            waiting = Job("status", 1);
            return waiting.message.find("paper-out") != std::string::npos;
        },
        5s))
        << waiting.message;
    EXPECT_EQ(waiting.state, IPP_JSTATE_PROCESSING);
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(printer.BandHeights().empty()) << "nothing is sent to an empty printer";
    EXPECT_EQ(printer.Control("status paper-out off"), "ok\n");
    sender.join();
    EXPECT_EQ(id, 1) << cupsLastErrorString();
    EXPECT_EQ(WaitJobEnd("status", 1).state, IPP_JSTATE_COMPLETED);
    EXPECT_EQ(printer.BandHeights(), (std::vector<int>{40, 10}));
}

// A client asks for the queue's attributes right before it sends a job, and PAPPL polls the
// printer for them: the job takes that answer and does not ask again, which would hold its first
// byte back. A job with no poll just before it asks for itself.
TEST_F(PrinterApp, AJobRightAfterAStatusPollTakesItsAnswer)
{
    VirtualPrinter printer("127.0.41.70", 80, m_dir.path());
    AddPrinter("poll", "receipt_80mm", printer.Uri());
    const fs::path file = m_dir / "poll.pwg";
    WriteRaster(file, 576, 100, true, Receiptish);
    const auto asks = [&] { return printer.Events("ESC v").size(); };
    const auto asksOfJob = [&](bool polled) {
        std::this_thread::sleep_for(1500ms); // past the time a poll's answer serves a job
        if (polled) {
            const auto before = asks();
            EXPECT_TRUE(WaitFor(
                [&] {
                    PrinterAttribute("poll", "printer-state-reasons");
                    return asks() > before;
                },
                5s));
        }
        const auto before = asks();
        EXPECT_EQ(WaitJobEnd("poll", Submit("poll", file, "image/pwg-raster")).state, IPP_JSTATE_COMPLETED);
        return asks() - before;
    };
    const auto alone = asksOfJob(false);
    EXPECT_GE(alone, 1u);
    EXPECT_EQ(asksOfJob(true), alone - 1);
    EXPECT_EQ(asksOfJob(false), alone);
}

// printer-darkness-configured becomes the density the printer stores, sent once when it changes
// and never with a job.
TEST_F(PrinterApp, DarknessIsStoredOnceWhenItChanges)
{
    VirtualPrinter printer("127.0.41.50", 80, m_dir.path());
    AddPrinter("dark", "receipt_80mm", printer.Uri());
    const auto densities = [&] {
        std::vector<int> values;
        for (const auto& e : printer.Events("", "density"))
            values.push_back(e.value("density", 0));
        return values;
    };
    // The queue asks the printer at most every two seconds, when a client asks the queue; an ask
    // sends what changed.
    const auto askTwice = [&] {
        for (int i = 0; i < 2; ++i) {
            std::this_thread::sleep_for(2100ms);
            PrinterAttribute("dark", "printer-state");
        }
    };
    askTwice();
    EXPECT_TRUE(densities().empty()) << "a new queue leaves the printer's own density alone";

    ipp_t* request = NewRequest(IPP_OP_SET_PRINTER_ATTRIBUTES, "dark");
    ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "printer-darkness-configured", 100);
    ipp_t* response = Request(request, "dark");
    ASSERT_EQ(ippGetStatusCode(response), IPP_STATUS_OK) << cupsLastErrorString();
    ippDelete(response);
    askTwice();
    EXPECT_EQ(densities(), std::vector<int>{8});

    const fs::path file = m_dir / "dark.pwg";
    WriteRaster(file, 639, 300, true, Receiptish);
    EXPECT_EQ(WaitJobEnd("dark", Submit("dark", file, "image/pwg-raster")).state, IPP_JSTATE_COMPLETED);
    askTwice();
    EXPECT_EQ(densities(), std::vector<int>{8}) << "sent once";
}

// A damaged job ends with a reason, and the next one prints.
TEST_F(PrinterApp, BadInputEndsTheJobAndTheServerGoesOn)
{
    VirtualPrinter printer("127.0.41.30", 80, m_dir.path());
    AddPrinter("bad", "receipt_80mm", printer.Uri());
    const fs::path truncated = m_dir / "truncated.pwg";
    WriteRaster(
        truncated, 639, 3000, false, [](int x, int y) { return (x * 7 + y * 13) % 5 == 0; }, 1, 1500);
    // A page of a million lines in its header; the file holds only its start.
    const fs::path endless = m_dir / "endless.pwg";
    WriteRaster(
        endless, 639, 1000000, false, [](int x, int) { return x % 2 == 0; }, 1, 2000);
    for (const fs::path& file : {truncated, endless}) {
        SCOPED_TRACE(file.filename().string());
        const int id = Submit("bad", file, "image/pwg-raster");
        ASSERT_GT(id, 0);
        const JobState job = WaitJobEnd("bad", id);
        EXPECT_EQ(job.state, IPP_JSTATE_ABORTED) << job.message;
        EXPECT_FALSE(job.message.empty());
        std::cout << file.filename() << ": " << job.message << std::endl;
    }
    const fs::path good = m_dir / "good.pwg";
    WriteRaster(good, 639, 300, true, Receiptish);
    const int id = Submit("bad", good, "image/pwg-raster");
    EXPECT_EQ(WaitJobEnd("bad", id).state, IPP_JSTATE_COMPLETED);
    EXPECT_TRUE(m_server.Running());
}

// CUPS's IPP Everywhere conformance tests against a queue of each driver: none fails. The tests
// that print PWG raster samples need resolutions the printers do not have (150 to 720 dpi) and
// skip; the sample files only have to exist for the test file to load.
TEST_F(PrinterApp, IppEverywhereConformance)
{
    const fs::path suite = m_dir / "ipptool";
    fs::create_directories(suite);
    for (const char* name : {"ipp-1.1.test", "ipp-2.0.test", "ipp-everywhere.test"})
        fs::copy_file(fs::path("/usr/share/cups/ipptool") / name, suite / name);
    std::ifstream tests(suite / "ipp-everywhere.test");
    for (std::string line; std::getline(tests, line);) {
        std::istringstream words(line);
        std::string keyword, path;
        if (words >> keyword >> path && keyword == "FILE" && path.rfind("pwg-raster-samples", 0) == 0) {
            fs::create_directories((suite / path).parent_path());
            test::WriteFile(suite / path, "");
        }
    }
    // The document the basic print tests send: a small JPEG.
    ASSERT_EQ(Shell("convert -size 400x200 gradient:white-black " + (suite / "photo.jpg").string()).second, 0);
    VirtualPrinter printer58("127.0.41.40", 58, m_dir.path());
    VirtualPrinter printer80("127.0.41.41", 80, m_dir.path());
    AddPrinter("conf58", "receipt_58mm", printer58.Uri());
    AddPrinter("conf80", "receipt_80mm", printer80.Uri());
    // The server counts printer-up-time in whole seconds from its start, and the suite wants it
    // above 0: asked within the first second, a fresh server answers 0.
    std::this_thread::sleep_for(1100ms);
    for (const char* queue : {"conf58", "conf80"}) {
        SCOPED_TRACE(queue);
        const auto [out, status] = Shell("cd " + suite.string() + " && ipptool -V 2.0 -t -f photo.jpg " +
                                         PrinterUri(queue) + " ipp-everywhere.test");
        const auto count = [&, &out = out](const std::string& word) {
            std::size_t n = 0;
            for (std::size_t at = out.find(word); at != std::string::npos; at = out.find(word, at + 1))
                ++n;
            return n;
        };
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(count("[FAIL]"), 0u) << out;
        EXPECT_GT(count("[PASS]"), 20u) << out;
        RecordProperty(std::string(queue) + "_passed", static_cast<int>(count("[PASS]")));
        RecordProperty(std::string(queue) + "_skipped", static_cast<int>(count("[SKIP]")));
        std::cout << queue << ": " << count("[PASS]") << " passed, " << count("[SKIP]") << " skipped, "
                  << count("[FAIL]") << " failed" << std::endl;
    }
}

} // namespace
} // namespace quorlin::printerapp
