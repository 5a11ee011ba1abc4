// quorlinctl list against a fake device tree: two USB printers (one the user may not open), a
// serial port on a USB adapter with a pseudo-terminal as its node, a parallel port without a
// node, and entries that are no ports at all.
#include "LinkFixture.h"
#include "support/RunCtl.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace quorlin {
namespace {

namespace fs = std::filesystem;

class ListCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::CanSwitchUser())
            GTEST_SKIP() << "needs root to run quorlinctl as an unprivileged user";
        fs::permissions(dir.path(), fs::perms::all);
        AddUsbPrinter("lp10", "1-4", {"7a01", "0002", "Other Maker", "Receipt Two", "Q2"}, 0600);
        AddUsbPrinter("lp2", "1-2", {"7a01", "0001", "Quorlin", "Receipt \x1b[2JOne", "Q1"}, 0666);
        Add("devices/pci0000:00/usb1/1-5/1-5:1.0/usbmisc/hiddev0", "class/usbmisc/hiddev0",
            {{"../../../1-5:1.0", "device"}}, "usb/hiddev0");
        Write("devices/pci0000:00/usb1/1-5/1-5:1.0/bInterfaceClass", "03");

        const fs::path adapter = sys / "devices/pci0000:00/usb1/1-3";
        WriteIdentity(adapter, {"7a02", "0010", "Cable Maker", "Serial Cable", "A10K"});
        fs::create_directories(adapter / "1-3:1.0/ttyUSB0");
        fs::create_symlink("../../../../../../bus/usb-serial/drivers/generic", adapter / "1-3:1.0/ttyUSB0/driver");
        Add("devices/pci0000:00/usb1/1-3/1-3:1.0/ttyUSB0/tty/ttyUSB0", "class/tty/ttyUSB0",
            {{"../../../ttyUSB0", "device"}}, "ttyUSB0");
        fs::create_symlink(serial.slavePath, dev / "ttyUSB0");
        ::chmod(serial.slavePath.c_str(), 0600);

        // A virtual console and a serial name with no UART behind it are no serial ports.
        Add("devices/virtual/tty/tty1", "class/tty/tty1", {}, "tty1");
        Add("devices/pnp0/00:05/tty/ttyS3", "class/tty/ttyS3", {{"../../../00:05", "device"}}, "ttyS3");
        Write("devices/pnp0/00:05/tty/ttyS3/type", "0");

        Add("devices/pnp0/00:07/printer/lp0", "class/printer/lp0", {{"../../../00:07", "device"}}, "lp0");
        fs::create_symlink("../../../bus/pnp/drivers/parport_pc", sys / "devices/pnp0/00:07/driver");
    }

    struct Identity {
        std::string vendorId, productId, manufacturer, product, serial;
    };

    void Write(const std::string& file, const std::string& text)
    {
        fs::create_directories((sys / file).parent_path());
        test::WriteFile(sys / file, text + "\n");
    }

    void WriteIdentity(const fs::path& device, const Identity& id)
    {
        fs::create_directories(device);
        const std::pair<const char*, const std::string*> files[] = {{"idVendor", &id.vendorId},
                                                                    {"idProduct", &id.productId},
                                                                    {"manufacturer", &id.manufacturer},
                                                                    {"product", &id.product},
                                                                    {"serial", &id.serial}};
        for (const auto& [name, text] : files)
            test::WriteFile(device / name, *text + "\n");
    }

    // A class device at `device` (below sys) linked from `classLink`, with its uevent naming
    // `devName` and the given symbolic links (target, name) inside it.
    void Add(const std::string& device, const std::string& classLink,
             const std::vector<std::pair<std::string, std::string>>& links, const std::string& devName)
    {
        fs::create_directories(sys / device);
        test::WriteFile(sys / device / "uevent", "MAJOR=1\nMINOR=1\nDEVNAME=" + devName + "\n");
        for (const auto& [target, name] : links)
            fs::create_symlink(target, sys / device / name);
        fs::create_directories((sys / classLink).parent_path());
        fs::create_directory_symlink(fs::relative(sys / device, (sys / classLink).parent_path()), sys / classLink);
    }

    void AddUsbPrinter(const std::string& lp, const std::string& port, const Identity& id, mode_t mode)
    {
        const std::string usbDevice = "devices/pci0000:00/usb1/" + port;
        const std::string interface = usbDevice + "/" + port + ":1.0";
        WriteIdentity(sys / usbDevice, id);
        Write(interface + "/bInterfaceClass", "07");
        Add(interface + "/usbmisc/" + lp, "class/usbmisc/" + lp, {{"../../../" + port + ":1.0", "device"}},
            "usb/" + lp);
        fs::create_symlink("../../../../../../bus/usb/drivers/usblp", sys / interface / "driver");
        fs::create_directories(dev / "usb");
        ::mkfifo((dev / "usb" / lp).c_str(), mode);
        ::chmod((dev / "usb" / lp).c_str(), mode);
    }

    test::CtlOutcome List(std::vector<std::string> args = {})
    {
        args.insert(args.begin(), "list");
        return test::RunQuorlinctlUnprivileged(dir.path(), std::move(args));
    }

    test::TempDir dir;
    fs::path sys = dir / "sys";
    fs::path dev = dir / "dev";
    test::Pty serial;
    test::ScopedEnv sysRoot{"QUORLIN_SYSFS_ROOT", sys.string()};
    test::ScopedEnv devRoot{"QUORLIN_DEV_ROOT", dev.string()};
};

TEST_F(ListCommand, TextNamesEachPortAndWhetherTheUserMayOpenIt)
{
    const test::CtlOutcome o = List();
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string d = dev.string();
    const auto row = [&](const std::string& node, const std::string& rest) {
        return "  " + node + std::string((d + "/usb/lp10").size() - node.size(), ' ') + "  " + rest + "\n";
    };
    EXPECT_EQ(o.out, "USB printers:\n" +
                         row(d + "/usb/lp2", "usblp; 7a01:0001 Quorlin Receipt ?[2JOne, serial Q1; can open") +
                         row(d + "/usb/lp10", "usblp; 7a01:0002 Other Maker Receipt Two, serial Q2; cannot open: "
                                              "Permission denied (join the group lp)") +
                         "serial ports:\n" +
                         row(d + "/ttyUSB0", "generic; USB adapter 7a02:0010 Cable Maker Serial Cable, serial A10K; "
                                             "cannot open: Permission denied (join the group dialout)") +
                         "parallel ports:\n" + row(d + "/lp0", "parport_pc; cannot open: No such file or directory"));
}

TEST_F(ListCommand, JsonForScripts)
{
    const test::CtlOutcome o = List({"--json"});
    ASSERT_EQ(o.status, 0) << o.err;
    const auto out = nlohmann::json::parse(o.out);
    ASSERT_EQ(out.at("usb").size(), 2u) << o.out;
    const auto& first = out["usb"][0];
    EXPECT_EQ(first["path"], (dev / "usb/lp2").string());
    EXPECT_EQ(first["driver"], "usblp");
    EXPECT_EQ(first["usb"], (nlohmann::json{{"vendorId", "7a01"},
                                            {"productId", "0001"},
                                            {"manufacturer", "Quorlin"},
                                            {"product", "Receipt \x1b[2JOne"},
                                            {"serial", "Q1"}}));
    EXPECT_EQ(first["canOpen"], true);
    EXPECT_FALSE(first.contains("reason"));
    const auto& second = out["usb"][1];
    EXPECT_EQ(second["path"], (dev / "usb/lp10").string());
    EXPECT_EQ(second["canOpen"], false);
    EXPECT_EQ(second["reason"], "Permission denied");
    EXPECT_EQ(second["group"], "lp");

    ASSERT_EQ(out.at("serial").size(), 1u) << o.out;
    EXPECT_EQ(out["serial"][0]["path"], (dev / "ttyUSB0").string());
    EXPECT_EQ(out["serial"][0]["driver"], "generic");
    EXPECT_EQ(out["serial"][0]["usb"]["product"], "Serial Cable");
    EXPECT_EQ(out["serial"][0]["group"], "dialout");
    ASSERT_EQ(out.at("parallel").size(), 1u) << o.out;
    EXPECT_EQ(out["parallel"][0]["usb"], nullptr);
    EXPECT_EQ(out["parallel"][0]["reason"], "No such file or directory");
}

} // namespace
} // namespace quorlin
