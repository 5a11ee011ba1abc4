// quorlinctl's network commands: the search and re-addressing between hosts in network namespaces
// of the test's own, the network group's commands and the status of several printers against
// virtual printers on loopback.
#include "NetadminTestUtil.h"
#include "PrinterHost.h"

#include "support/RunCtl.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quorlin::netadmin {
namespace {

using quorlin::test::CtlOutcome;
using quorlin::test::NetNamespace;
using quorlin::test::RunQuorlinctl;
using test::Hex;
using test::PrinterHost;
using test::PrinterLan;
using test::WaitFor;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The tool's host on one segment with three printers: 02-51-00-00-00-30 at .11, -0B at .12
// reporting port 9101, and -A0 in another subnet on the same wire.
class CliLan : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const auto why = quorlin::test::NamespaceUnavailable(); !why.empty())
            GTEST_SKIP() << why;
        lan = std::make_unique<PrinterLan>("10.19.1.1/24");
        lan->AddPrinter("10.19.1.11/24", {0x02, 0x51, 0, 0, 0, 0x30});
        lan->AddPrinter("10.19.1.12/24", {0x02, 0x51, 0, 0, 0, 0x0b}, 9101);
        lan->AddPrinter("192.168.123.100/24", {0x02, 0x51, 0, 0, 0, 0xa0});
    }

    // quorlinctl on the tool's host, or on `host`.
    CtlOutcome Run(std::vector<std::string> args, const NetNamespace* host = nullptr)
    {
        const auto inside = (host ? *host : lan->tool()).Enter();
        return RunQuorlinctl(dir.path(), std::move(args));
    }

    static int Saves(PrinterHost& host)
    {
        int n = 0;
        for (const auto& e : host.printer->Events())
            n += e.value("cmd", "") == "address set";
        return n;
    }

    quorlin::test::TempDir dir;
    std::unique_ptr<PrinterLan> lan;
};

TEST_F(CliLan, SearchPrintsOneLinePerPrinterInMacOrder)
{
    const auto text = Run({"search", "--seconds", "2"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(Lines(text.out),
              (std::vector<std::string>{
                  "02-51-00-00-00-0B  10.19.1.12       255.255.255.0    192.168.123.1     9101  static",
                  "02-51-00-00-00-30  10.19.1.11       255.255.255.0    192.168.123.1     9100  static",
                  "02-51-00-00-00-A0  192.168.123.100  255.255.255.0    192.168.123.1     9100  static",
              }));

    const auto json = Run({"search", "--json", "--seconds", "1"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto lines = Lines(json.out);
    ASSERT_EQ(lines.size(), 3u);
    const auto first = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(first, (nlohmann::json{{"mac", "02-51-00-00-00-0B"},
                                     {"address", "10.19.1.12"},
                                     {"mask", "255.255.255.0"},
                                     {"gateway", "192.168.123.1"},
                                     {"port", 9101},
                                     {"dhcp", false}}));
}

TEST_F(CliLan, ReaddressChangesOnlyWhatIsGivenOfThatPrinter)
{
    auto& printers = lan->printers;
    const auto before = printers[0]->Network();
    const auto done = Run({"readdress", "02:51:00:00:00:0b", "--ip", "10.19.1.99", "--dhcp"});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.out.substr(0, 48), "02-51-00-00-00-0B: sent address 10.19.1.99, mask");
    auto& chosen = *printers[1];
    ASSERT_TRUE(WaitFor([&] { return chosen.Network()["ip"] == "10.19.1.99"; }));
    EXPECT_EQ(chosen.Network()["mask"], "255.255.255.0");
    EXPECT_EQ(chosen.Network()["gateway"], "192.168.123.1");
    EXPECT_EQ(chosen.Network()["port"], 9100);
    EXPECT_EQ(chosen.Network()["dhcp"], true);
    EXPECT_EQ(printers[0]->Network(), before);

    // A MAC nobody answers for gets nothing sent.
    const auto missing = Run({"readdress", "02-51-00-00-00-77", "--ip", "10.19.1.98", "--seconds", "1"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no printer with MAC 02-51-00-00-00-77"), std::string::npos) << missing.err;
    for (auto& host : printers)
        EXPECT_EQ(Saves(*host), 1); // the first request, which every printer heard
}

// A printer that keeps a static address needs an address and a subnet mask: 0.0.0.0 (given, or
// as the printer reported it) or a mask that is no row of ones is refused after the search, and
// nothing is sent. With --dhcp they do not count.
TEST_F(CliLan, ReaddressRefusesWhatTakesThePrinterOffTheNetwork)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--ip", "0.0.0.0"}, "The IP address 0.0.0.0 would take the printer off the network"},
        {{"--mask", "0.0.0.0"}, "The subnet mask 0.0.0.0 cannot be used"},
        {{"--mask", "255.255.255.1"}, "bad value '255.255.255.1' for --mask"},
        {{"--ip", "10.19.1.300"}, "bad value '10.19.1.300' for --ip"},
    };
    for (const auto& [options, message] : cases) {
        std::vector<std::string> args{"readdress", "02-51-00-00-00-0B", "--seconds", "1"};
        args.insert(args.end(), options.begin(), options.end());
        const auto refused = Run(args);
        EXPECT_EQ(refused.status, 2) << refused.err;
        EXPECT_NE(refused.err.find(message), std::string::npos) << refused.err;
    }
    EXPECT_EQ(Saves(*lan->printers[1]), 0);
    const auto dhcp = Run({"readdress", "02-51-00-00-00-0B", "--seconds", "1", "--ip", "0.0.0.0", "--dhcp"});
    EXPECT_EQ(dhcp.status, 0) << dhcp.err;
    ASSERT_TRUE(WaitFor([&] { return lan->printers[1]->Network()["dhcp"] == true; }));
}

TEST_F(CliLan, NothingAnswersASearchOnAHostAlone)
{
    const NetNamespace alone; // a host without a network card
    const auto lonely = Run({"search", "--seconds", "1"}, &alone);
    EXPECT_EQ(lonely.status, 1);
    EXPECT_EQ(lonely.out, "");
    EXPECT_NE(lonely.err.find("No network interface is up to search on."), std::string::npos) << lonely.err;
}

TEST(NetadminCli, BadInputIsRefusedBeforeAnythingIsSent)
{
    quorlin::test::TempDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {"readdress", "02-51-00-00-00", "--ip", "10.0.0.1"},
        {"readdress", "02-51-00:00-00-01", "--ip", "10.0.0.1"},
        {"readdress", "02-51-00-00-00-01"},
        {"readdress", "02-51-00-00-00-01", "--mask", "255.0.255.0"},
        {"readdress", "02-51-00-00-00-01", "--ip", "10.0.0"},
        {"search", "--seconds", "0"},
        {"net", "set-address", "10.0.0.256"},
        {"net", "set-id"},
        {"net", "dhcp", "maybe"},
        {"net", "connect-test", "--output", "x.bin"},
        {"status", "--address", "127.0.0.1,127.0.0"},
        {"status", "--watch", "--port", "com"},
        {"status", "--address", "127.0.0.1,127.0.0.2", "--output", "x.bin"},
    };
    for (const auto& args : cases) {
        const auto outcome = RunQuorlinctl(dir.path(), args);
        EXPECT_EQ(outcome.status, 2) << ::testing::PrintToString(args) << outcome.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "x.bin"));
    }
}

// An address with a field above 255 is never cut down to 255: each command that takes one refuses
// it as bad input, naming the option or address, and sends nothing.
TEST(NetadminCli, AnAddressFieldAbove255IsRefusedNamingIt)
{
    quorlin::test::TempDir dir;
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"set", "ip", "192.168.1.300"}, "IP Address: 192.168.1.300 is no address; each of its four fields is 0 to 255."},
        {{"set", "net", "--mask", "255.255.256.0"}, "--mask: 255.255.256.0 is no address;"},
        {{"set", "gateway", "192.168.1.999"}, "GateWay Address: 192.168.1.999 is no address;"},
        {{"wifi", "--ip", "10.0.0.300"}, "--ip: \"10.0.0.300\" is no IPv4 address"},
        {{"net", "set-address", "10.0.0.256"}, "bad NEW address '10.0.0.256'"},
        {{"net", "set-id", "1.2.3.999"}, "bad ID '1.2.3.999'"},
        {{"status", "--address", "127.0.0.300"}, "bad value '127.0.0.300' in --address"},
    };
    for (auto [args, message] : cases) {
        args.insert(args.end(), {"--output", (dir / "x.bin").string()});
        const auto outcome = RunQuorlinctl(dir.path(), args);
        EXPECT_EQ(outcome.status, 2) << ::testing::PrintToString(args) << outcome.err;
        EXPECT_NE(outcome.err.find(message), std::string::npos) << outcome.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "x.bin"));
        EXPECT_EQ(quorlin::test::ReadFile(dir / "Printer.ini").find("[NET]"), std::string::npos) << "nothing stored";
    }
}

// Through the selected port (here into a file) each command gives its block; over the network
// the configuration port's blocks, and no adapter is touched.
TEST(NetadminCli, NetworkGroupCommandsGiveTheirBlocks)
{
    quorlin::test::TempDir dir;
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"net", "set-address", "10.1.2.3", "--port", "com"}, "1f 1b 1f 91 00 49 50 0a 01 02 03"},
        {{"net", "set-address", "10.1.2.3", "--port", "net"}, "1f 1b 1f 22 0a 01 02 03"},
        {{"net", "set-id", "1.2.3.4", "--port", "usb"}, "1f 1b 1f 91 00 49 44 00 77 01 02 03 04 00"},
        {{"net", "set-id", "1.2.3.4", "--port", "net"}, "1f 1b 1f 33 01 02 03 04 00"},
        {{"net", "dhcp", "on", "--port", "lpt"}, "1f 1b 1f 91 00 49 fa 01 5a c0 a8 7b 64 ff ff ff 00 c0 a8 7b 01"},
        {{"net", "dhcp", "off", "--port", "com"}, "1f 1b 1f 91 00 49 fa 00 5a c0 a8 7b 64 ff ff ff 00 c0 a8 7b 01"},
    };
    for (auto [args, hex] : cases) {
        const auto file = dir / "out.bin";
        std::filesystem::remove(file);
        args.insert(args.end(), {"--output", file.string()});
        const auto outcome = RunQuorlinctl(dir.path(), args);
        EXPECT_EQ(outcome.status, 0) << ::testing::PrintToString(args) << outcome.err;
        EXPECT_EQ(quorlin::test::ReadFile(file), Hex(hex)) << hex;
    }
}

class NetadminCliPrinters : public ::testing::Test {
protected:
    vprinter::VirtualPrinter& Printer(const std::string& address)
    {
        vprinter::Options o;
        o.address = address;
        o.outDir = out.path() / address;
        auto& printer = *printers.emplace_back(std::make_unique<vprinter::VirtualPrinter>(o));
        std::string error;
        if (!printer.Start(error))
            throw std::runtime_error(error);
        return printer;
    }

    quorlin::test::TempDir dir;
    quorlin::test::TempDir out;
    std::vector<std::unique_ptr<vprinter::VirtualPrinter>> printers;
};

TEST_F(NetadminCliPrinters, SetIdAndConnectTestOverTheNetwork)
{
    auto& printer = Printer("127.63.0.1");
    const auto sent =
        RunQuorlinctl(dir.path(), {"net", "set-id", "1.2.3.4", "--port", "net", "--address", "127.63.0.1"});
    EXPECT_EQ(sent.status, 0) << sent.err;
    EXPECT_EQ(sent.out, "Network send data successfully\n");
    ASSERT_TRUE(WaitFor([&] { return printer.State()["stored"]["network"]["id"] == "1.2.3.4"; }));
    EXPECT_EQ(quorlin::test::ReadFile(out / "127.63.0.1/raw-config.bin"), Hex("1f 1b 1f 33 01 02 03 04 00"));

    const auto test = RunQuorlinctl(dir.path(), {"--port", "net", "--address", "127.63.0.1", "net", "connect-test"});
    EXPECT_EQ(test.status, 0) << test.err;
    EXPECT_EQ(test.out, "Connection successful (127.63.0.1:9100)\n");

    ASSERT_EQ(printer.Control("fault refuse on"), "ok");
    const auto refused =
        RunQuorlinctl(dir.path(), {"net", "set-id", "1.2.3.4", "--port", "net", "--address", "127.63.0.1"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out.substr(0, 26), "Network connection failed!");
    EXPECT_TRUE(refused.out.ends_with("increase timeout (127.63.0.1:4000: Connection refused)\n")) << refused.out;
    EXPECT_NE(refused.err.find("127.63.0.1:4000: "), std::string::npos) << refused.err;
    const auto failed = RunQuorlinctl(dir.path(), {"net", "connect-test", "--port", "net", "--address", "127.63.0.1"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "Connection fails (127.63.0.1:9100: Connection refused)\n");
    EXPECT_NE(failed.err.find("127.63.0.1:9100: "), std::string::npos) << failed.err;
}

TEST_F(NetadminCliPrinters, StatusOfSeveralPrintersAtOnceExitsWithTheWorst)
{
    Printer("127.63.0.4");
    ASSERT_EQ(Printer("127.63.0.5").Control("status paper-out on"), "ok");
    const auto two = RunQuorlinctl(dir.path(), {"status", "--address", "127.63.0.4,127.63.0.5"});
    EXPECT_EQ(two.status, 3) << two.err;
    const auto lines = Lines(two.out);
    ASSERT_EQ(lines.size(), 2u) << two.out;
    EXPECT_EQ(lines[0], "127.63.0.4: online");
    EXPECT_EQ(lines[1].substr(0, 12), "127.63.0.5: ");
    EXPECT_NE(lines[1].find("paper-out"), std::string::npos) << lines[1];

    // Nobody at .6: no answer is the worst.
    const auto three = RunQuorlinctl(
        dir.path(), {"status", "--json", "--address", "127.63.0.6", "--address", "127.63.0.4,127.63.0.5"});
    EXPECT_EQ(three.status, 1) << three.err;
    const auto objects = Lines(three.out);
    ASSERT_EQ(objects.size(), 3u) << three.out;
    const auto none = nlohmann::json::parse(objects[0]);
    EXPECT_EQ(none["target"], "127.63.0.6:9100");
    EXPECT_EQ(none["answered"], false);
    EXPECT_EQ(nlohmann::json::parse(objects[1])["ready"], true);
    EXPECT_EQ(nlohmann::json::parse(objects[2])["ready"], false);

    const auto ready = RunQuorlinctl(dir.path(), {"status", "--address", "127.63.0.4,127.63.0.4"});
    EXPECT_EQ(ready.status, 0) << ready.err;
    EXPECT_EQ(ready.out, "127.63.0.4: online\n"); // each printer once
}

TEST_F(NetadminCliPrinters, WatchShowsTheMonitorsLamps)
{
    ASSERT_EQ(Printer("127.63.0.7").Control("status bytes 04 60 0c 00"), "ok");
    const auto watched =
        RunQuorlinctl(dir.path(), {"status", "--watch", "--seconds", "2", "--address", "127.63.0.7,127.63.0.8"});
    EXPECT_EQ(watched.status, 0) << watched.err;
    const auto lines = Lines(watched.out);
    const std::string lamps = "127.63.0.7       recoverable-error:red unrecoverable-error:red busy:green "
                              "paper-near-end:green drawer-open:green feed-button:green cutter-error:green "
                              "cover-open:green paper-out:red offline:green";
    EXPECT_NE(std::find(lines.begin(), lines.end(), lamps), lines.end()) << watched.out;
    // Nobody at .8: all its lamps stay black, none green while it tries to connect.
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) {
                               return l.starts_with("127.63.0.8 ") && l.ends_with("paper-out:black offline:black");
                           }),
              lines.end())
        << watched.out;
    for (const auto& line : lines)
        EXPECT_TRUE(!line.starts_with("127.63.0.8 ") || line.find(":green") == std::string::npos) << line;
    EXPECT_EQ(watched.out.find('\x1b'), std::string::npos); // no colours into a file
}

} // namespace
} // namespace quorlin::netadmin
