// The upgrade as a job of the tool's own printer link, against the virtual printer on each port
// kind: loopback TCP, the serial pseudo-terminal, the parallel FIFO and the USB device found
// through the fake sysfs and device trees. The transfer's own rules are tested over plain
// channels elsewhere; here the link must carry each outcome: the code, the message, the status
// line, the job's result, and the port let go afterwards.
#include "UpgradePrinter.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <thread>

namespace quorlin::firmware::test {
namespace {

using namespace std::chrono_literals;

const char* KindName(PortKind kind)
{
    static const char* const kNames[] = {"LPT", "COM", "USB", "NET"};
    return kNames[static_cast<int>(kind)];
}

// A failure's message as the printer manual words it: without the line that says in words what
// the failure means (the texts' own tests check those lines).
std::string DesignForm(const std::string& message)
{
    return message.substr(0, message.rfind("\r\n "));
}

struct Upgraded {
    LinkResult result;
    UpgradeReport report;
    std::vector<std::int64_t> progress;
    std::string status;
};

class LinkUpgrade : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartSockets();
        ClosePorts();
        Link().CloseUsbReader();
        SetStatusText("");
    }

    // Runs the upgrade of `sample` on the link worker, the link set to `kind`.
    Upgraded Upgrade(const std::string& sample, PortKind kind, TransferTimings timings = {},
                     MessageLanguage language = MessageLanguage::English)
    {
        Link().Configure(printer.ConfigFor(kind));
        auto report = std::make_shared<UpgradeReport>();
        Upgraded run;
        JobCallbacks callbacks;
        callbacks.progress = [&](std::int64_t done, std::int64_t total) {
            EXPECT_EQ(total, 100);
            run.progress.push_back(done);
        };
        run.result = worker.Exec(UpgradeFirmware({LoadCheckedSample(sample), kind, language, timings}, report),
                                 std::move(callbacks));
        run.report = *report;
        run.status = StatusText();
        return run;
    }

    // Every port the transfer used is let go, whatever its outcome.
    static void ExpectPortsClosed(PortKind kind)
    {
        if (kind != PortKind::LPT) { // a parallel port stays open, as for every send
            EXPECT_FALSE(Link().IsOpen(kind)) << KindName(kind);
        }
        EXPECT_FALSE(Link().IsUsbReaderOpen());
    }

    UpgradePrinter printer{"127.46.16.1"};
    LinkWorker worker;
};

struct Success {
    PortKind kind;
    const char* sample;
    const char* setup; // a control command first, or null
};

void PrintTo(const Success& s, std::ostream* os)
{
    *os << KindName(s.kind) << " " << s.sample << (s.setup ? std::string(" after ") + s.setup : "");
}

class LinkUpgradeCompletes : public LinkUpgrade, public ::testing::WithParamInterface<Success> {};

TEST_P(LinkUpgradeCompletes, AndThePrinterTakesTheFile)
{
    const Success& p = GetParam();
    if (p.setup)
        printer.Tell(p.setup);
    const Upgraded run = Upgrade(p.sample, p.kind);
    EXPECT_TRUE(run.result) << DescribeResult(run.result) << ": " << run.report.message;
    EXPECT_EQ(run.report.outcome.status, TransferStatus::Completed);
    EXPECT_EQ(run.report.message, "Upgrade is complete !");
    EXPECT_EQ(run.report.code, "");
    EXPECT_EQ(run.status, "Upgrade is complete !");
    ASSERT_FALSE(run.progress.empty());
    EXPECT_EQ(run.progress.front(), 5);
    EXPECT_EQ(run.progress.back(), 100);
    EXPECT_TRUE(printer.UpgradesReach(1));
    ExpectPortsClosed(p.kind);
}

INSTANTIATE_TEST_SUITE_P(
    EveryPort, LinkUpgradeCompletes,
    ::testing::Values(Success{PortKind::NET, "short.fmw", nullptr}, Success{PortKind::NET, "long.fmw", nullptr},
                      Success{PortKind::COM, "short.fmw", "firmware identity ask"},
                      Success{PortKind::COM, "long.fmw", nullptr}, Success{PortKind::COM, "tagged.fmw", nullptr},
                      Success{PortKind::USB, "short.fmw", "firmware identity ask"},
                      Success{PortKind::USB, "tagged.fmw", nullptr}, Success{PortKind::USB, "long.fmw", nullptr},
                      Success{PortKind::LPT, "short.fmw", nullptr}),
    [](const auto& info) {
        std::string name = std::string(KindName(info.param.kind)) + "_" + info.param.sample;
        if (info.param.setup)
            name += "_identity";
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

struct Failure {
    PortKind kind;
    const char* sample;
    const char* fault;
    const char* message; // English
    LinkStatus status;
    int error; // the errno of the job's result, where the transfer decides it
};

void PrintTo(const Failure& f, std::ostream* os)
{
    *os << KindName(f.kind) << " " << f.sample << " '" << f.fault << "'";
}

class LinkUpgradeFails : public LinkUpgrade, public ::testing::WithParamInterface<Failure> {};

TEST_P(LinkUpgradeFails, WithTheStepsCodeAndText)
{
    const Failure& p = GetParam();
    printer.Tell(p.fault);
    TransferTimings timings;
    timings.replyWait = 1500ms; // silence need not take the full six seconds here
    const Upgraded run = Upgrade(p.sample, p.kind, timings);
    EXPECT_EQ(run.report.outcome.status, TransferStatus::Failed);
    EXPECT_EQ(DesignForm(run.report.message), p.message);
    EXPECT_NE(run.report.message.find("Code: " + run.report.code + "!"), std::string::npos) << run.report.code;
    EXPECT_EQ(run.status, MessageLine(run.report.message));
    EXPECT_TRUE(run.status.starts_with(MessageLine(p.message) + " ")) << run.status;
    EXPECT_EQ(run.result.status, p.status) << DescribeResult(run.result);
    if (p.error != 0) {
        EXPECT_EQ(run.result.error, p.error);
    }
    EXPECT_EQ(printer.Upgrades(), 0);
    ExpectPortsClosed(p.kind);
}

const Failure kFailures[] = {
    // The printer refuses the handshake or the identity block.
    {PortKind::NET, "long.fmw", "firmware wrong type", "Wrong handshake signal Code: 02!\r\n RF[4E 6F 21 00]",
     LinkStatus::Failed, EPROTO},
    {PortKind::USB, "short.fmw", "firmware wrong type", "The upgrade process failed Code: 02!\r\n RF[54 45 7A 41]",
     LinkStatus::Failed, EPROTO},
    {PortKind::COM, "long.fmw", "firmware wrong identity", "ID authentication error Code: 05!\r\n RF[4E 6F 21 00]",
     LinkStatus::Failed, EPROTO},
    // A wrong echo with bytes of 80 hex and above, and a model the file is not made for.
    {PortKind::COM, "short.fmw", "firmware wrong length", "The upgrade process failed Code: 12!\r\n RL[74 7F 80 80]",
     LinkStatus::Failed, EPROTO},
    {PortKind::NET, "tagged.fmw", "firmware wrong model", "The upgrade process failed Code: 12!\r\n RL[95 FF 00 00]",
     LinkStatus::Failed, EPROTO},
    {PortKind::USB, "tagged.fmw", "firmware model *P58:V2", "The upgrade process failed Code: 12!\r\n RL[95 FF 00 00]",
     LinkStatus::Failed, EPROTO},
    // Silence at a step.
    {PortKind::NET, "short.fmw", "firmware silent type", "The upgrade process failed Code: 01!\r\n IOReadF false.",
     LinkStatus::TimedOut, ETIMEDOUT},
    {PortKind::COM, "short.fmw", "firmware silent check", "The upgrade process failed Code: 22!\r\n IOReadCC false.",
     LinkStatus::TimedOut, ETIMEDOUT},
    {PortKind::USB, "long.fmw", "firmware silent length", "The upgrade process failed Code: 07!\r\n IOReadL false.",
     LinkStatus::TimedOut, ETIMEDOUT},
    // A wrong final check.
    {PortKind::USB, "short.fmw", "firmware wrong check", "The upgrade process failed Code: 23!\r\n RC[53 55 4D 20]",
     LinkStatus::Failed, EPROTO},
    // The printer goes away in the middle of the data.
    {PortKind::USB, "short-1m.fmw", "firmware drop 8192", "The upgrade process failed Code: 21!\r\n IOWriteDD false.",
     LinkStatus::Gone, 0},
    {PortKind::COM, "long-1m.fmw", "firmware drop 8192", "The upgrade process failed Code: 12!\r\n IOWriteDD false.",
     LinkStatus::Gone, 0},
    // Nothing comes back over a parallel port.
    {PortKind::LPT, "long.fmw", "firmware clear", "The upgrade process failed Code: 01!\r\n IOReadF false.",
     LinkStatus::NotOpen, EOPNOTSUPP},
};

INSTANTIATE_TEST_SUITE_P(Faults, LinkUpgradeFails, ::testing::ValuesIn(kFailures), [](const auto& info) {
    std::string name = std::string(KindName(info.param.kind)) + "_" + info.param.sample + "_" + info.param.fault;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

TEST_F(LinkUpgrade, NetworkConnectionResetMidData)
{
    // The system may have buffered the rest of the file before the reset arrived: the loss then
    // shows at the final reply instead of at the next block.
    printer.Tell("firmware drop 8192");
    const Upgraded run = Upgrade("long-1m.fmw", PortKind::NET);
    EXPECT_EQ(run.report.outcome.status, TransferStatus::Failed);
    const char* expected = run.report.code == "12" ? "The upgrade process failed Code: 12!\r\n IOWriteDD false."
                                                   : "The upgrade process failed Code: 13!\r\n IOReadCC false.";
    EXPECT_EQ(DesignForm(run.report.message), expected);
    EXPECT_EQ(run.result.status, LinkStatus::Gone) << DescribeResult(run.result);
    EXPECT_EQ(printer.Upgrades(), 0);
    ExpectPortsClosed(PortKind::NET);
    // No block goes out again on a new connection, where the printer would take it for commands.
    std::this_thread::sleep_for(300ms);
    int connections = 0;
    for (const auto& event : printer.Printer().Events())
        connections += event.value("cmd", "") == "connected";
    EXPECT_EQ(connections, 1);
}

TEST_F(LinkUpgrade, UnpluggedUsbPrinterCannotBeOpenedForReplies)
{
    printer.Tell("usb unplug");
    const Upgraded run = Upgrade("short.fmw", PortKind::USB, {}, MessageLanguage::Chinese);
    EXPECT_EQ(run.report.code, "-1");
    EXPECT_EQ(run.report.message,
              "无法与打印机建立连接 Code: -1!\r\n IOopen false.\r\n 无法打开打印机端口；未发送任何数据");
    EXPECT_EQ(run.status, "无法与打印机建立连接 Code: -1! IOopen false. 无法打开打印机端口；未发送任何数据");
    EXPECT_FALSE(run.result);
    ExpectPortsClosed(PortKind::USB);
}

TEST_F(LinkUpgrade, LinkSetToAnotherPortKindSendsNothing)
{
    Link().Configure(printer.ConfigFor(PortKind::COM));
    auto report = std::make_shared<UpgradeReport>();
    const LinkResult result = worker.Exec(
        UpgradeFirmware({LoadCheckedSample("short.fmw"), PortKind::NET, MessageLanguage::English, {}}, report));
    EXPECT_EQ(result.status, LinkStatus::NotOpen);
    EXPECT_EQ(DesignForm(report->message), "Unable to establish connection with printer Code: -1!\r\n IOopen false.");
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(printer.Printer().Events().empty());
    EXPECT_FALSE(Link().IsOpen(PortKind::COM));
}

TEST_F(LinkUpgrade, StopEndsItBetweenBlocksWithThePortClosed)
{
    for (const PortKind kind : {PortKind::NET, PortKind::USB}) {
        Link().Configure(printer.ConfigFor(kind));
        auto report = std::make_shared<UpgradeReport>();
        std::promise<LinkResult> ended;
        JobCallbacks callbacks;
        std::atomic<bool> stopped{false};
        callbacks.progress = [&](std::int64_t done, std::int64_t) {
            if (done >= 30 && !stopped.exchange(true))
                worker.Stop();
        };
        callbacks.finished = [&](const LinkResult& result) { ended.set_value(result); };
        ASSERT_TRUE(worker.Start(
            UpgradeFirmware({LoadCheckedSample("long-1m.fmw"), kind, MessageLanguage::English, {}}, report),
            std::move(callbacks)));
        const LinkResult result = ended.get_future().get();
        worker.WaitIdle();
        EXPECT_EQ(result.status, LinkStatus::Cancelled) << KindName(kind);
        EXPECT_EQ(report->message,
                  "The upgrade was cancelled !\r\n The printer needs the upgrade run again before it works.");
        EXPECT_EQ(StatusText(), "The upgrade was cancelled ! The printer needs the upgrade run again before it works.");
        EXPECT_EQ(report->code, "");
        ExpectPortsClosed(kind);
    }
    EXPECT_EQ(printer.Upgrades(), 0);
}

TEST_F(LinkUpgrade, NoOtherSendLandsInTheMiddleOfTheTransfer)
{
    // A send from another thread (the window's automatic sending, say) started in the middle of
    // the data waits for the whole conversation: it cannot have ended before the job let the link
    // go, and the printer still takes the file.
    Link().Configure(printer.ConfigFor(PortKind::NET));
    auto report = std::make_shared<UpgradeReport>();
    std::atomic<bool> sendDone{false};
    std::future<bool> send;
    JobCallbacks callbacks;
    callbacks.progress = [&](std::int64_t done, std::int64_t) {
        if (done >= 20 && !send.valid())
            send = std::async(std::launch::async, [&] {
                const bool sent = SendData("between\n").ok();
                sendDone = true;
                return sent;
            });
    };
    const Job upgrade =
        UpgradeFirmware({LoadCheckedSample("short-1m.fmw"), PortKind::NET, MessageLanguage::English, {}}, report);
    bool doneWithinTransfer = true;
    worker.Exec(
        [&](JobControl& job) {
            const LinkResult result = upgrade(job);
            doneWithinTransfer = sendDone;
            return result;
        },
        std::move(callbacks));
    ASSERT_TRUE(send.valid());
    EXPECT_TRUE(send.get());
    EXPECT_FALSE(doneWithinTransfer);
    EXPECT_EQ(report->message, "Upgrade is complete !");
    EXPECT_TRUE(printer.UpgradesReach(1));
}

} // namespace
} // namespace quorlin::firmware::test
