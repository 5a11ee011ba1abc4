// The transfer against the virtual printer on each of its channels: loopback TCP, a serial
// pseudo-terminal, the parallel FIFO and the USB device in a fake tree, with the sample files
// the script makes and every fault the printer can be told to show.
#include "TestChannels.h"

#include "VirtualPrinter.h"
#include "firmware/FirmwareFile.h"
#include "firmware/FirmwareTexts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

namespace quorlin::firmware::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* kAddress = "127.46.0.2";

struct Sample {
    FirmwareFile file;
    CheckResult check;
};

Sample LoadSample(const std::string& name)
{
    LoadProblem problem = LoadProblem::None;
    int error = 0;
    auto file = FirmwareFile::Load(std::filesystem::path(QUORLIN_FIRMWARE_SAMPLES) / name, problem, error);
    if (!file)
        throw std::runtime_error("cannot load sample " + name + " (run the firmware_samples_setup test first)");
    const CheckResult check = CheckFirmware(file->Bytes());
    if (!check.ok())
        throw std::runtime_error("sample " + name + " fails the check: " + DescribeCheckFailure(check.failure));
    return {std::move(*file), check};
}

class Recorder : public TransferControl {
public:
    std::function<bool()> stopWhen;
    std::vector<int> positions;

    bool Stopped() const override { return stopWhen && stopWhen(); }
    void Progress(int position) override { positions.push_back(position); }
};

// A failed or stopped upgrade's message: the design's form, then a line in words after the last
// "\r\n " (what each line says is checked with the messages themselves).
std::string DesignForm(const TransferOutcome& outcome, MessageLanguage language)
{
    const std::string text = TransferMessage(outcome, language);
    if (outcome.status == TransferStatus::Completed)
        return text;
    const auto words = text.rfind("\r\n ");
    EXPECT_NE(words, std::string::npos) << text;
    EXPECT_GT(text.size(), words + 3) << text;
    return text.substr(0, words);
}

struct Transcript {
    TransferOutcome outcome;
    std::string english; // in the design's form, without the line in words
    std::string chinese;
    std::vector<int> progress;
    std::vector<Sent> sent;
    int closes = 0;
};

const char* PortName(FirmwarePort port)
{
    switch (port) {
    case FirmwarePort::Lpt:
        return "LPT";
    case FirmwarePort::Com:
        return "COM";
    case FirmwarePort::Usb:
        return "USB";
    case FirmwarePort::Net:
        return "NET";
    }
    return "?";
}

class TransferToVirtualPrinter : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartSockets(); // a hung-up FIFO or socket fails the write instead of ending the test
        vprinter::Options o;
        o.address = kAddress;
        o.rawPort = 0; // tests run side by side
        o.configPort = -1;
        o.serial = true;
        o.parallel = dir / "lp";
        o.usbRoot = dir / "usb";
        printer = std::make_unique<vprinter::VirtualPrinter>(o);
        std::string error;
        ASSERT_TRUE(printer->Start(error)) << error;
    }

    std::unique_ptr<RecordingChannel> ChannelFor(FirmwarePort port)
    {
        switch (port) {
        case FirmwarePort::Net:
            return std::make_unique<NetChannel>(
                Ipv4Target{*ParseIpv4(kAddress), static_cast<std::uint16_t>(printer->RawPort())});
        case FirmwarePort::Com:
            return std::make_unique<DeviceChannel>(printer->SerialPath(), O_RDWR);
        case FirmwarePort::Lpt:
            return std::make_unique<DeviceChannel>(dir / "lp", O_WRONLY);
        case FirmwarePort::Usb:
            return std::make_unique<DeviceChannel>(printer->UsbDevicePath(), O_WRONLY);
        }
        return nullptr;
    }

    void Tell(const std::string& command) { ASSERT_EQ(printer->Control(command).substr(0, 2), "ok") << command; }

    Transcript Transfer(const Sample& sample, FirmwarePort port, const TransferTimings& timings = {},
                        std::function<bool(const Recorder&)> stopWhen = {})
    {
        auto channel = ChannelFor(port);
        Recorder control;
        if (stopWhen)
            control.stopWhen = [&] { return stopWhen(control); };
        Transcript run;
        run.outcome = TransferFirmware(sample.file.Bytes(), sample.check.layout, port, *channel, control, timings);
        run.english = DesignForm(run.outcome, MessageLanguage::English);
        run.chinese = DesignForm(run.outcome, MessageLanguage::Chinese);
        run.progress = control.positions;
        run.sent = channel->sent;
        run.closes = channel->closes;
        return run;
    }

    int Upgrades()
    {
        const auto state = printer->State();
        return state["recorded"].value("firmwareUpgrades", 0);
    }

    quorlin::test::TempDir dir;
    std::unique_ptr<vprinter::VirtualPrinter> printer;
};

// Polls `done` for up to five seconds: the printer works on its own thread.
bool Eventually(const std::function<bool()>& done)
{
    for (int i = 0; i < 500 && !done(); ++i)
        std::this_thread::sleep_for(10ms);
    return done();
}

TEST(FirmwareSamples, EveryLayoutPassesTheCheck)
{
    const std::pair<const char*, FirmwareKind> samples[] = {
        {"short.fmw", FirmwareKind::ShortHeader},    {"short-wordsum.fmw", FirmwareKind::ShortHeader},
        {"short-1m.fmw", FirmwareKind::ShortHeader}, {"tagged.fmw", FirmwareKind::Tagged},
        {"tagged-2048.fmw", FirmwareKind::Tagged},   {"long.fmw", FirmwareKind::LongHeader},
        {"long-1m.fmw", FirmwareKind::LongHeader},
    };
    for (const auto& [name, kind] : samples)
        EXPECT_EQ(LoadSample(name).check.layout.kind, kind) << name;
    const auto tagged = LoadSample("tagged.fmw");
    EXPECT_EQ(tagged.check.layout.models, (std::vector<std::string>{"P58:V1", "P80:V1"}));
    EXPECT_EQ(LoadSample("tagged-2048.fmw").check.layout.payloadLength, 2048u);
}

struct Success {
    FirmwarePort port;
    const char* sample;
    const char* setup; // a control command for the printer first, or null
};

void PrintTo(const Success& s, std::ostream* os)
{
    *os << PortName(s.port) << " " << s.sample << (s.setup ? std::string(" after '") + s.setup + "'" : "");
}

class Completes : public TransferToVirtualPrinter, public ::testing::WithParamInterface<Success> {};

TEST_P(Completes, AndThePrinterTakesTheFile)
{
    const auto& p = GetParam();
    if (p.setup)
        Tell(p.setup);
    const Sample sample = LoadSample(p.sample);
    const Transcript run = Transfer(sample, p.port);
    EXPECT_EQ(run.outcome.status, TransferStatus::Completed) << run.english;
    EXPECT_EQ(run.english, "Upgrade is complete !");
    EXPECT_EQ(run.chinese, "升级完成 !");
    EXPECT_EQ(run.closes, 1);
    ASSERT_GE(run.progress.size(), 3u);
    EXPECT_EQ(run.progress.front(), 5);
    EXPECT_EQ(run.progress.back(), 100);
    EXPECT_TRUE(Eventually([&] { return Upgrades() == 1; })) << "the printer did not accept the payload";
}

INSTANTIATE_TEST_SUITE_P(
    Ports, Completes,
    ::testing::Values(
        Success{FirmwarePort::Net, "short.fmw", nullptr}, Success{FirmwarePort::Com, "short.fmw", nullptr},
        Success{FirmwarePort::Usb, "short.fmw", nullptr}, Success{FirmwarePort::Lpt, "short.fmw", nullptr},
        Success{FirmwarePort::Net, "short-wordsum.fmw", nullptr},
        Success{FirmwarePort::Com, "short-wordsum.fmw", nullptr}, Success{FirmwarePort::Net, "tagged.fmw", nullptr},
        Success{FirmwarePort::Com, "tagged.fmw", nullptr}, Success{FirmwarePort::Usb, "tagged.fmw", nullptr},
        Success{FirmwarePort::Lpt, "tagged.fmw", nullptr}, Success{FirmwarePort::Net, "long.fmw", nullptr},
        Success{FirmwarePort::Com, "long.fmw", nullptr}, Success{FirmwarePort::Usb, "long.fmw", nullptr},
        Success{FirmwarePort::Net, "short.fmw", "firmware identity ask"},
        Success{FirmwarePort::Usb, "tagged.fmw", "firmware identity ask"},
        Success{FirmwarePort::Com, "tagged.fmw", "firmware model *P58:V1,X:Y,*P80:V1"}),
    [](const auto& info) {
        std::string name = std::string(PortName(info.param.port)) + "_" + info.param.sample;
        if (info.param.setup)
            name += "_" + std::string(info.param.setup);
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST_F(TransferToVirtualPrinter, ProgressFollowsTheBlocks)
{
    // Short-header on NET: P = 65524; the last block starts at 63488, so the bar stands at
    // 15 + floor(96 * 70 / 100) = 82 before the check.
    Transcript run = Transfer(LoadSample("short.fmw"), FirmwarePort::Net);
    ASSERT_EQ(run.outcome.status, TransferStatus::Completed) << run.english;
    ASSERT_GE(run.progress.size(), 5u);
    EXPECT_EQ(std::vector<int>(run.progress.begin(), run.progress.begin() + 3), (std::vector<int>{5, 10, 15}));
    EXPECT_EQ(run.progress[run.progress.size() - 2], 82);
    EXPECT_TRUE(std::is_sorted(run.progress.begin(), run.progress.end()));

    // Long-header on COM: L - 116 = 65420; 20 + floor(97 * 70 / 100) = 87 after the last block.
    run = Transfer(LoadSample("long.fmw"), FirmwarePort::Com);
    ASSERT_EQ(run.outcome.status, TransferStatus::Completed) << run.english;
    EXPECT_EQ(std::vector<int>(run.progress.begin(), run.progress.begin() + 4), (std::vector<int>{5, 10, 15, 20}));
    EXPECT_EQ(run.progress[run.progress.size() - 2], 87);
    EXPECT_TRUE(std::is_sorted(run.progress.begin(), run.progress.end()));
}

TEST_F(TransferToVirtualPrinter, TaggedPayloadOfOneBlockGoesAs2048And4FromTheFileItself)
{
    const Sample sample = LoadSample("tagged-2048.fmw");
    const Transcript run = Transfer(sample, FirmwarePort::Net);
    ASSERT_EQ(run.outcome.status, TransferStatus::Completed) << run.english;
    // File type, length, model query, data header, then the payload and its trailer.
    ASSERT_EQ(run.sent.size(), 6u);
    EXPECT_EQ(run.sent[3].size, 8u);
    const std::uint8_t* data = sample.file.Bytes().data() + sample.check.layout.dataStart;
    EXPECT_EQ(run.sent[4].data, data) << "the payload must go out of the file's own bytes";
    EXPECT_EQ(run.sent[4].size, 2048u);
    EXPECT_EQ(run.sent[5].data, data + 2048);
    EXPECT_EQ(run.sent[5].size, 4u);
    // After the payload (15, then 15 + 33) and the end (100) the bar runs from 48 to 99 once more.
    std::vector<int> expected = {5, 10, 15, 48, 100};
    for (int i = 48; i <= 99; ++i)
        expected.push_back(i);
    expected.push_back(100);
    EXPECT_EQ(run.progress, expected);
}

struct Failure {
    FirmwarePort port;
    const char* sample;
    const char* fault; // control command
    const char* code;
    const char* message; // English
    LinkCause cause;
};

void PrintTo(const Failure& f, std::ostream* os)
{
    *os << PortName(f.port) << " " << f.sample << " '" << f.fault << "'";
}

class Fails : public TransferToVirtualPrinter, public ::testing::WithParamInterface<Failure> {};

TEST_P(Fails, WithTheStepsCodeAndText)
{
    const auto& p = GetParam();
    Tell(p.fault);
    TransferTimings timings;
    timings.replyWait = 1500ms; // silence need not take the full six seconds here
    const Transcript run = Transfer(LoadSample(p.sample), p.port, timings);
    EXPECT_EQ(run.outcome.status, TransferStatus::Failed);
    EXPECT_EQ(FailureCode(run.outcome), p.code);
    EXPECT_EQ(run.english, p.message);
    EXPECT_EQ(run.outcome.cause, p.cause);
    EXPECT_EQ(run.closes, 1);
    EXPECT_NE(run.progress.empty() ? 0 : run.progress.back(), 100);
    EXPECT_EQ(Upgrades(), 0);
}

const Failure kFailures[] = {
    // Procedure A (short-header and tagged files).
    {FirmwarePort::Net, "short.fmw", "firmware wrong type", "02",
     "The upgrade process failed Code: 02!\r\n RF[54 45 7A 41]", LinkCause::None},
    {FirmwarePort::Com, "short.fmw", "firmware wrong identity", ".2",
     "The upgrade process failed Code: .2!\r\n RF[4E 4F 49 44]", LinkCause::None},
    {FirmwarePort::Usb, "short.fmw", "firmware wrong length", "12",
     "The upgrade process failed Code: 12!\r\n RL[74 7F 80 80]", LinkCause::None},
    {FirmwarePort::Net, "tagged.fmw", "firmware wrong model", "12",
     "The upgrade process failed Code: 12!\r\n RL[95 FF 00 00]", LinkCause::None},
    {FirmwarePort::Usb, "tagged.fmw", "firmware model *P58:V2", "12",
     "The upgrade process failed Code: 12!\r\n RL[95 FF 00 00]", LinkCause::None},
    {FirmwarePort::Net, "short.fmw", "firmware wrong check", "23",
     "The upgrade process failed Code: 23!\r\n RC[53 55 4D 20]", LinkCause::None},
    {FirmwarePort::Net, "short.fmw", "firmware silent type", "01",
     "The upgrade process failed Code: 01!\r\n IOReadF false.", LinkCause::NoReply},
    {FirmwarePort::Usb, "short.fmw", "firmware silent identity", ".1",
     "The upgrade process failed Code: .1!\r\n IOReadID false.", LinkCause::NoReply},
    {FirmwarePort::Com, "short.fmw", "firmware silent length", "11",
     "The upgrade process failed Code: 11!\r\n IOReadL false.", LinkCause::NoReply},
    {FirmwarePort::Usb, "tagged.fmw", "firmware silent model", "11",
     "The upgrade process failed Code: 11!\r\n IOReadL false.", LinkCause::NoReply},
    {FirmwarePort::Com, "short.fmw", "firmware silent check", "22",
     "The upgrade process failed Code: 22!\r\n IOReadCC false.", LinkCause::NoReply},
    {FirmwarePort::Usb, "short-1m.fmw", "firmware drop 8192", "21",
     "The upgrade process failed Code: 21!\r\n IOWriteDD false.", LinkCause::PortFailed},
    {FirmwarePort::Lpt, "short-1m.fmw", "firmware drop 8192", "21",
     "The upgrade process failed Code: 21!\r\n IOWriteDD false.", LinkCause::PortFailed},
    // Procedure B (long-header files): "Yes" or "No!" to every step.
    {FirmwarePort::Net, "long.fmw", "firmware wrong type", "02", "Wrong handshake signal Code: 02!\r\n RF[4E 6F 21 00]",
     LinkCause::None},
    {FirmwarePort::Com, "long.fmw", "firmware wrong identity", "05",
     "ID authentication error Code: 05!\r\n RF[4E 6F 21 00]", LinkCause::None},
    {FirmwarePort::Usb, "long.fmw", "firmware wrong length", "08",
     "Data verification failure Code: 08!\r\n RL[4E 6F 21 00]", LinkCause::None},
    {FirmwarePort::Net, "long.fmw", "firmware wrong start", "11",
     "The upgrade process failed Code: 11!\r\n IOReadL false.", LinkCause::None},
    {FirmwarePort::Com, "long.fmw", "firmware wrong check", "14", "Upgrade failed Code: 14!\r\n RC[4E 6F 21 00]",
     LinkCause::None},
    {FirmwarePort::Com, "long.fmw", "firmware silent type", "01",
     "The upgrade process failed Code: 01!\r\n IOReadF false.", LinkCause::NoReply},
    {FirmwarePort::Net, "long.fmw", "firmware silent identity", "04",
     "The upgrade process failed Code: 04!\r\n IOReadID false.", LinkCause::NoReply},
    {FirmwarePort::Usb, "long.fmw", "firmware silent length", "07",
     "The upgrade process failed Code: 07!\r\n IOReadL false.", LinkCause::NoReply},
    {FirmwarePort::Com, "long.fmw", "firmware silent start", "10",
     "The upgrade process failed Code: 10!\r\n IOReadL false.", LinkCause::NoReply},
    {FirmwarePort::Net, "long.fmw", "firmware silent check", "13",
     "The upgrade process failed Code: 13!\r\n IOReadCC false.", LinkCause::NoReply},
    {FirmwarePort::Com, "long-1m.fmw", "firmware drop 8192", "12",
     "The upgrade process failed Code: 12!\r\n IOWriteDD false.", LinkCause::PortFailed},
    // Nothing comes back over a parallel port: procedure B ends at its first read.
    {FirmwarePort::Lpt, "long.fmw", "firmware clear", "01", "The upgrade process failed Code: 01!\r\n IOReadF false.",
     LinkCause::CannotRead},
};

INSTANTIATE_TEST_SUITE_P(Faults, Fails, ::testing::ValuesIn(kFailures), [](const auto& info) {
    std::string name = std::string(PortName(info.param.port)) + "_" + info.param.sample + "_" + info.param.fault;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

TEST_F(TransferToVirtualPrinter, NetworkConnectionResetMidData)
{
    // The system may have taken the whole rest of the file into its socket buffers before the
    // reset arrived: the loss then shows at the final reply instead of at the next block.
    Tell("firmware drop 8192");
    const Transcript run = Transfer(LoadSample("long-1m.fmw"), FirmwarePort::Net);
    EXPECT_EQ(run.outcome.status, TransferStatus::Failed);
    EXPECT_EQ(run.outcome.cause, LinkCause::PortFailed) << run.english;
    const std::string code(FailureCode(run.outcome));
    if (code == "12")
        EXPECT_EQ(run.english, "The upgrade process failed Code: 12!\r\n IOWriteDD false.");
    else
        EXPECT_EQ(run.english, "The upgrade process failed Code: 13!\r\n IOReadCC false.");
    EXPECT_EQ(run.closes, 1);
    EXPECT_EQ(Upgrades(), 0);
}

TEST_F(TransferToVirtualPrinter, ComCheckReplyMustBeTheTrailerItself)
{
    Tell("firmware wrong check");
    const Sample sample = LoadSample("short.fmw");
    const Transcript run = Transfer(sample, FirmwarePort::Com);
    EXPECT_EQ(FailureCode(run.outcome), "23");
    const auto trailer = sample.file.Bytes().last(4);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(run.outcome.shown[i], static_cast<std::uint8_t>(~trailer[i]));
    EXPECT_EQ(run.chinese.substr(0, run.chinese.find('\r')), "升级过程发生故障 Code: 23!");
}

TEST_F(TransferToVirtualPrinter, ParallelTransferRefusesATaggedFileWhoseLengthCopiesDisagree)
{
    // Bytes 4-7 are not covered by the check; over a parallel port they stand in for the echo.
    Sample sample = LoadSample("tagged.fmw");
    std::vector<std::uint8_t> copy(sample.file.Bytes().begin(), sample.file.Bytes().end());
    copy[5] = 0xAB;
    const CheckResult check = CheckFirmware(copy);
    ASSERT_TRUE(check.ok());
    auto channel = ChannelFor(FirmwarePort::Lpt);
    Recorder control;
    const auto outcome = TransferFirmware(copy, check.layout, FirmwarePort::Lpt, *channel, control);
    EXPECT_EQ(DesignForm(outcome, MessageLanguage::English), "The upgrade process failed Code: 12!\r\n RL[95 AB 00 00]");
    EXPECT_EQ(channel->closes, 1);
}

TEST_F(TransferToVirtualPrinter, UsbPrinterThatCannotBeOpenedForReading)
{
    const std::string device = printer->UsbDevicePath();
    Tell("usb unplug");
    auto channel = std::make_unique<DeviceChannel>(device, O_WRONLY);
    Recorder control;
    const Sample sample = LoadSample("short.fmw");
    const auto outcome =
        TransferFirmware(sample.file.Bytes(), sample.check.layout, FirmwarePort::Usb, *channel, control);
    EXPECT_EQ(FailureCode(outcome), "-1");
    EXPECT_EQ(DesignForm(outcome, MessageLanguage::English),
              "Unable to establish connection with printer Code: -1!\r\n IOopen false.");
    EXPECT_EQ(DesignForm(outcome, MessageLanguage::Chinese), "无法与打印机建立连接 Code: -1!\r\n IOopen false.");
    EXPECT_TRUE(channel->sent.empty());
    EXPECT_EQ(channel->closes, 1);
}

TEST_F(TransferToVirtualPrinter, StopBetweenBlocks)
{
    const Transcript run = Transfer(LoadSample("long-1m.fmw"), FirmwarePort::Net, {},
                                    [](const Recorder& r) { return !r.positions.empty() && r.positions.back() >= 30; });
    EXPECT_EQ(run.outcome.status, TransferStatus::Cancelled);
    EXPECT_EQ(run.english, "The upgrade was cancelled !");
    EXPECT_EQ(run.closes, 1);
    EXPECT_EQ(run.progress.back(), 30);
    EXPECT_LT(run.sent.size(), 200u); // 1 MiB is 512 blocks
    EXPECT_EQ(Upgrades(), 0);
}

TEST_F(TransferToVirtualPrinter, StopDuringTheWaitForAReply)
{
    // The full six-second reply wait: only a wait that looks at the stop request ends as
    // cancelled; one that does not would end in a read failure.
    Tell("firmware silent type");
    for (const FirmwarePort port : {FirmwarePort::Com, FirmwarePort::Usb}) {
        const auto start = Clock::now();
        const Transcript run =
            Transfer(LoadSample("short.fmw"), port, {}, [&](const Recorder&) { return Clock::now() - start > 1s; });
        EXPECT_EQ(run.outcome.status, TransferStatus::Cancelled) << PortName(port) << ": " << run.english;
        EXPECT_EQ(run.sent.size(), 1u) << "the file type went out, then the wait was cut short";
        EXPECT_EQ(run.closes, 1);
    }
}

} // namespace
} // namespace quorlin::firmware::test
