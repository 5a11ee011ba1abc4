// The temporary adapter address of Set address, in a computer and a printer namespace joined by
// a veth pair. The printer's namespace has no default route, so it can answer the computer only
// from inside its own subnet: through the temporary address.
#include "NetadminTestUtil.h"
#include "PrinterHost.h"

#include "console/Translate.h"
#include "netadmin/LocalAdapter.h"
#include "netadmin/NetCommands.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace quorlin::netadmin {
namespace {

using namespace std::chrono_literals;
using quorlin::test::NetNamespace;

constexpr std::uint32_t kComputer = 0x0A0F0505;  // 10.15.5.5
constexpr std::uint32_t kPrinter = 0xC0A87B64;   // 192.168.123.100
constexpr std::uint32_t kTemporary = 0xC0A87BFD; // 192.168.123.253

// Drops CAP_NET_ADMIN from the calling thread's effective set (threads hold their own).
void DropNetAdmin()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        throw std::runtime_error("capget");
    data[CAP_NET_ADMIN / 32].effective &= ~(1u << (CAP_NET_ADMIN % 32));
    if (::syscall(SYS_capset, &header, data) != 0)
        throw std::runtime_error("capset");
}

class AdapterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const auto why = quorlin::test::NamespaceUnavailable(); !why.empty())
            GTEST_SKIP() << why;
        m_computer.emplace();
        m_printer.emplace();
        quorlin::test::ConnectVeth(computer(), "eth0", "10.15.5.5/24", printer().ns, "eth0", "192.168.123.100/24");
        printer().ns.Ip({"route", "del", "default"});
    }

    // Everything about the computer's interface that the command must leave as it was.
    std::string Snapshot() const
    {
        return computer().Ip({"-4", "addr", "show", "dev", "eth0"}) + computer().Ip({"link", "show", "dev", "eth0"}) +
               computer().Ip({"-4", "route", "show", "table", "all"});
    }

    // Runs Set address from the computer while watching its interface for the temporary address.
    NetResult SetAddress(std::vector<std::string>& notes, bool withoutPrivilege = false)
    {
        std::atomic<bool> done{false};
        std::thread watcher([&] {
            const auto inside = computer().Enter();
            while (!done) {
                seenTemporary = seenTemporary || FindAdapter(kTemporary).has_value();
                std::this_thread::sleep_for(20ms);
            }
        });
        NetResult result = NetResult::NotConnected;
        std::thread([&] {
            const auto inside = computer().Enter();
            if (withoutPrivilege)
                DropNetAdmin();
            TcpConnection connection;
            const SetAddressRequest request{kComputer, kPrinter, 0xC0A87B4D, 1000ms, 300ms, 300ms};
            result = SetAddressOverNet(connection, request, [&](const std::string& text) { notes.push_back(text); });
        }).join();
        done = true;
        watcher.join();
        return result;
    }

    // Made in SetUp, once namespaces are known to work.
    const NetNamespace& computer() const { return *m_computer; }
    test::PrinterHost& printer() { return *m_printer; }

    std::optional<NetNamespace> m_computer;
    std::optional<test::PrinterHost> m_printer;
    bool seenTemporary = false;
};

TEST_F(AdapterTest, TheTemporaryAddressServesTheCommandAndIsGoneAfterwards)
{
    printer().Start("192.168.123.100");
    const auto before = Snapshot();
    std::vector<std::string> notes;
    EXPECT_EQ(SetAddress(notes), NetResult::Sent);
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(seenTemporary);
    EXPECT_TRUE(test::WaitFor([&] { return printer().Network()["ip"] == "192.168.123.77"; }));
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(AdapterTest, TheTemporaryAddressGoesAlsoWhenThePrinterCannotBeReached)
{
    // No printer listens: the connection is refused.
    const auto before = Snapshot();
    std::vector<std::string> notes;
    EXPECT_EQ(SetAddress(notes), NetResult::NotConnected);
    EXPECT_EQ(SetAddressReport(NetResult::NotConnected), "Connection fails!");
    EXPECT_TRUE(seenTemporary);
    EXPECT_EQ(Snapshot(), before);
}

// The note comes in the interface language.
TEST_F(AdapterTest, WithoutThePrivilegeTheCommandSaysSoAndGoesOn)
{
    printer().Start("192.168.123.100");
    printer().ns.Ip({"route", "add", "default", "dev", "eth0"}); // so that it can answer anyway
    const auto before = Snapshot();
    std::vector<std::string> notes;
    ASSERT_EQ(Translate_Load(std::filesystem::path(QUORLIN_PLUGIN_BUILD_DIR) / kLanguageLibrary), 0);
    ASSERT_EQ(Translate_SetLang(kTranslateAppKey, "zh_CN"), 0);
    const auto result = SetAddress(notes, true);
    Translate_Unload();
    EXPECT_EQ(result, NetResult::Sent);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(
        notes[0],
        "无法为 eth0 添加临时地址 192.168.123.253/24：缺少管理员权限 CAP_NET_ADMIN。将在没有临时地址的情况下继续。");
    EXPECT_FALSE(seenTemporary);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(AdapterTest, AnAddressThatWasThereAlreadyStays)
{
    computer().Ip({"addr", "add", "192.168.123.253/24", "dev", "eth0"});
    const auto before = Snapshot();
    {
        const auto inside = computer().Enter();
        const auto adapter = FindAdapter(kComputer);
        ASSERT_TRUE(adapter);
        EXPECT_EQ(adapter->name, "eth0");
        EXPECT_EQ(adapter->prefixLength, 24);
        TemporaryAddress temporary(*adapter, kTemporary, 24);
        EXPECT_EQ(temporary.state(), TemporaryAddress::State::AlreadyPresent);
    }
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(AdapterTest, AComputerAddressOnNoAdapterChangesNothing)
{
    const auto before = Snapshot();
    const auto inside = computer().Enter();
    TcpConnection connection;
    const SetAddressRequest request{0x0A0F0506, kPrinter, 0xC0A87B4D, 200ms, 0ms, 0ms};
    const auto result = SetAddressOverNet(connection, request, [](const std::string&) {});
    EXPECT_EQ(result, NetResult::AdapterUnreadable);
    EXPECT_EQ(SetAddressReport(result).substr(0, 27), "Failed to read the local IP");
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(AdapterTest, TheSameSubnetNeedsNoTemporaryAddress)
{
    computer().Ip({"addr", "add", "192.168.123.20/24", "dev", "eth0"});
    printer().Start("192.168.123.100");
    const auto before = Snapshot();
    const auto inside = computer().Enter();
    TcpConnection connection;
    const SetAddressRequest request{0xC0A87B14, kPrinter, 0xC0A87B4D, 1000ms, 0ms, 0ms};
    EXPECT_EQ(SetAddressOverNet(connection, request, [](const std::string&) {}), NetResult::Sent);
    EXPECT_FALSE(FindAdapter(kTemporary));
    EXPECT_TRUE(test::WaitFor([&] { return printer().Network()["ip"] == "192.168.123.77"; }));
    EXPECT_EQ(Snapshot(), before);
}

// Refresh never shows a loopback address, even where the host name stands for one (Debian maps
// it to 127.0.1.1): an interface's address serves instead.
TEST_F(AdapterTest, TheComputerAddressIsNeverLoopback)
{
    const auto inside = computer().Enter();
    const auto address = ComputerAddress();
    ASSERT_TRUE(address);
    EXPECT_NE(*address >> 24, 127u) << FormatIpv4(*address);
}

} // namespace
} // namespace quorlin::netadmin
