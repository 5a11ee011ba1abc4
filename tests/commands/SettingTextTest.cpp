// Typed texts inside setting blocks: never in UTF-16 or UTF-32, and never with a character the
// code page lacks turned into '?'.
#include "CommandTestUtil.h"

#include "commands/NetworkCommands.h"
#include "commands/QrCode.h"
#include "commands/QueueTicket.h"
#include "commands/SettingText.h"

#include <functional>

namespace quorlin::commands::test {
namespace {

QueueTicket Topic(std::string topic)
{
    QueueTicket ticket;
    ticket.topic = std::move(topic);
    return ticket;
}

BluetoothSettings Bluetooth(std::string name, std::string userCommand)
{
    BluetoothSettings bt;
    bt.name = std::move(name);
    bt.userCommand = std::move(userCommand);
    bt.sendUserCommand = true;
    return bt;
}

// Each builder that carries typed texts, with Chinese in every text it takes.
const std::pair<const char*, std::function<Built(int)>> kBuilders[] = {
    {"WiFi",
     [](int cp) {
         return SetWifi({"咖啡 1", "密码 pass", 6}, cp);
     }},
    {"Set All",
     [](int cp) {
         return SetNetworkAndWifi(0x0A000005, 0xFFFFFF00, 0x0A000001, {"咖啡", "密码", 8}, cp);
     }},
    {"WiFi command", [](int cp) { return SendWifiCommand("at+lap=咖啡", cp); }},
    {"Bluetooth", [](int cp) { return SetBluetooth(Bluetooth("打印机", "AT+名"), cp); }},
    {"QR", [](int cp) { return PrintQrCode("欢迎光临", {}, cp); }},
    {"queue", [](int cp) { return SetQueueTicket(Topic("请稍候"), cp); }},
};

TEST(SettingText, WideInputCodePagesWriteTheTextsInCodePage936)
{
    for (const auto& [name, build] : kBuilders) {
        const Built gbk = build(936);
        ASSERT_TRUE(gbk.ok()) << name;
        EXPECT_FALSE(gbk.textCodePage()) << name;
        for (int wide : {1200, 1201, 65005, 65006}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(wide));
            const Built built = build(wide);
            EXPECT_EQ(Spaced(built.joined()), Spaced(gbk.joined()));
            ASSERT_TRUE(built.textCodePage());
            EXPECT_EQ(built.textCodePage()->asked, wide);
            EXPECT_EQ(built.textCodePage()->used, 936);
        }
    }
}

TEST(SettingText, ACharacterTheCodePageLacksIsRefusedWithItsPosition)
{
    const struct {
        const char* name;
        Built built;
        const char* field;
        const char* message;
    } cases[] = {
        {"SSID", SetWifi({"Café 咖啡", "x", 6}, 1252), "ssid",
         "SSID: the character \"咖\" at position 6 is not in code page 1252."},
        // The password's character stays out of the message.
        {"password", SetNetworkAndWifi(1, 2, 3, {"Cafe", "pass密", 6}, 1252), "password",
         "WiFi password: the character at position 5 is not in code page 1252."},
        {"WiFi command", SendWifiCommand("AT+名", 1252), "command",
         "WiFi command: the character \"名\" at position 4 is not in code page 1252."},
        {"Bluetooth name", SetBluetooth(Bluetooth("Kasse €", ""), 437), "name",
         "Bluetooth name: the character \"€\" at position 7 is not in code page 437."},
        {"Bluetooth command", SetBluetooth(Bluetooth("Kasse", "AT+名"), 1252), "userCommand",
         "Bluetooth command: the character \"名\" at position 4 is not in code page 1252."},
        {"QR", PrintQrCode("QR码", {}, 1252), "text",
         "QR text: the character \"码\" at position 3 is not in code page 1252."},
        {"topic", SetQueueTicket(Topic("Bitte warten 请"), 1252), "topic",
         "topic: the character \"请\" at position 14 is not in code page 1252."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(c.built, c.field);
        EXPECT_EQ(c.built.refusal().message(), c.message);
    }
    // A character the code page has is no refusal, also when it is the '?' itself.
    EXPECT_EQ(Spaced(BlocksOf(SendWifiCommand("at+é?", 1252))[0]),
              Spaced(Hex("1F 1B 1F 00 00 01 AA 22 41 54 2B E9 3F 22")));
}

TEST(SettingText, TheNoteIsGivenOncePerInputCodePage)
{
    const Built wide = SendWifiCommand("AT+X", 1201);
    const auto note = TakeSettingTextNote(wide);
    ASSERT_TRUE(note);
    EXPECT_EQ(*note, "Texts in setting commands go out in code page 936: the input code page 1201 would put zero bytes "
                     "inside them.");
    EXPECT_FALSE(TakeSettingTextNote(wide));
    EXPECT_FALSE(TakeSettingTextNote(SendWifiCommand("AT+X", 936)));
}

} // namespace
} // namespace quorlin::commands::test
