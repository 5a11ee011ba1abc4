// The WiFi password in a real desktop keyring: run by with-keyring.sh inside a private session
// bus with an unlocked keyring daemon of its own.
#include "commands/CommandSettings.h"
#include "commands/SecretStore.h"
#include "support/RunCtl.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quorlin::commands::test {
namespace {

class KeyringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("QUORLIN_TEST_KEYRING"))
            GTEST_SKIP() << "needs the private keyring of with-keyring.sh";
    }
    quorlin::test::TempDir dir;
    quorlin::test::ScopedEnv env{"QUORLIN_CONFIG_DIR", dir.path().string()};
};

TEST_F(KeyringTest, StoreLookupAndRemove)
{
    const auto secrets = DesktopSecretStore();
    ASSERT_TRUE(secrets->store("NET/KEY", "pass word 1"));
    EXPECT_EQ(secrets->lookup("NET/KEY"), "pass word 1");
    ASSERT_TRUE(secrets->store("NET/KEY", "second"));
    EXPECT_EQ(secrets->lookup("NET/KEY"), "second");
    EXPECT_EQ(secrets->lookup("OTHER"), std::nullopt);
    ASSERT_TRUE(secrets->store("NET/KEY", ""));
    EXPECT_EQ(secrets->lookup("NET/KEY"), std::nullopt);
}

TEST_F(KeyringTest, WifiPasswordLivesInTheKeyringOnly)
{
    const auto secrets = DesktopSecretStore();
    secrets->store(kWifiPasswordSecret, "");
    quorlin::test::WriteFile(dir / "Printer.ini", "[NET]\r\nKEY=from an old file\r\n");
    EXPECT_EQ(LoadWifiSettings(*secrets).password, "from an old file");

    WifiSettings wifi{"Shop", "keyring secret", 6};
    const Kept kept = KeepWifiSettings(wifi, *secrets);
    ASSERT_TRUE(kept.fileWritten);
    EXPECT_TRUE(kept.secretKept);
    const std::string ini = quorlin::test::ReadFile(dir / "Printer.ini");
    EXPECT_EQ(ini.find("secret"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("from an old file"), std::string::npos) << ini;
    const WifiSettings loaded = LoadWifiSettings(*secrets);
    EXPECT_EQ(loaded.password, "keyring secret");
    EXPECT_EQ(loaded.ssid, "Shop");
}

// quorlinctl wifi keeps the password only once a printer took it: a preview or a capture file
// leaves the one the keyring holds.
TEST_F(KeyringTest, APreviewOrACaptureLeavesTheKeptPasswordAlone)
{
    const auto secrets = DesktopSecretStore();
    ASSERT_TRUE(secrets->store(kWifiPasswordSecret, "the printer's own"));
    for (const char* option : {"--output", "--preview"}) {
        const auto capture = dir / (std::string("capture") + option);
        const auto run = quorlin::test::RunQuorlinctl(dir.path(), {"wifi", "--ssid", "Other", option, capture.string()},
                                                      "a new password\n");
        ASSERT_EQ(run.status, 0) << option << ": " << run.err;
        EXPECT_TRUE(std::filesystem::exists(capture)) << option;
        EXPECT_EQ(secrets->lookup(kWifiPasswordSecret), "the printer's own") << option;
    }
    EXPECT_NE(quorlin::test::ReadFile(dir / "capture--output").find("a new password"), std::string::npos);
    EXPECT_EQ(LoadWifiSettings(*secrets).ssid, "Printer001");
}

} // namespace
} // namespace quorlin::commands::test
