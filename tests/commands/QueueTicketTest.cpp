// The queue-ticket template block, its limits, and the logo that goes ahead of it.
#include "CommandTestUtil.h"

#include "commands/QueueTicket.h"
#include "imaging/TestPictures.h"
#include "support/TempDir.h"

namespace quorlin::commands::test {
namespace {

constexpr int kGbk = 936;

// The dialog's opening values on 5 March 2024.
QueueTicket Opening()
{
    QueueTicket t;
    t.year = 2024;
    t.month = 3;
    t.day = 5;
    t.topic = std::string(kQueueTopicOpening);
    return t;
}

std::string Tail(std::string_view numberSizeAlign)
{
    return Hex("0A 0A 1D 21") + Hex(numberSizeAlign) + "@cnt" + Hex("1B 4A FF 0A 1D 21 00 1B 21 20") + "@date" +
           Hex("1B 4A FF 1B 4A 30 1D 56 00") + "@end" + std::string(1, '\0');
}

TEST(QueueTicket, OpeningValuesOnTheFifthOfMarch2024)
{
    const auto blocks = BlocksOf(SetQueueTicket(Opening(), kGbk));
    ASSERT_EQ(blocks.size(), 1u);
    const std::string expected = Hex("1F 1B 1F 84 01 01 00 00 01 24 03 05 00") + Hex("1F 1B 1F 84 05 01") +
                                 Hex("1F 1B 1F 84 02 1B 40 1D 21 00 1B 45 01 1B 61 01") +
                                 "PLEASE WAIT FOR YOUR SERVICE SOON" + Tail("77 1B 61 01");
    EXPECT_EQ(Spaced(blocks[0]), Spaced(expected));
    EXPECT_EQ(blocks[0].size(), 109u);
}

TEST(QueueTicket, ChoicesInTheBlock)
{
    QueueTicket t = Opening();
    t.initialValue = 1000;
    t.copies = 2;
    t.topicSize = 3;
    t.numberAlign = 0;
    t.topic = "";
    t.year = 2099;
    t.month = 12;
    t.day = 31;
    const std::string block = SetQueueTicket(t, kGbk).joined();
    EXPECT_EQ(block.size(), 76u); // empty topic
    EXPECT_EQ(Spaced(block.substr(0, 13)), "1F 1B 1F 84 01 01 E7 03 01 99 12 31 00");
    EXPECT_EQ(Spaced(block.substr(13, 6)), "1F 1B 1F 84 05 02");
    EXPECT_EQ(Spaced(block.substr(19, 16)), "1F 1B 1F 84 02 1B 40 1D 21 22 1B 45 01 1B 61 01");
    EXPECT_EQ(block.substr(35), Tail("77 1B 61 00"));

    t.topic = "请稍候";
    EXPECT_EQ(Spaced(SetQueueTicket(t, kGbk).joined().substr(35, 6)), "C7 EB C9 D4 BA F2");
}

TEST(QueueTicket, LogoGoesAheadAsNvImageOne)
{
    quorlin::test::TempDir dir;
    QueueTicket t = Opening();
    t.logoPath = quorlin::test::WriteBmp((dir / "logo.bmp").string(), 16, 8, quorlin::test::Black);
    const Built built = SetQueueTicket(t, kGbk);
    const auto blocks = BlocksOf(built);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(built.blocks()[0].pauseAfter, std::chrono::milliseconds(700));
    // FS q with one logo of 2 x 1 bytes of 8 dots, all black.
    EXPECT_EQ(Spaced(blocks[0]), Spaced(Hex("1C 71 01 02 00 01 00") + std::string(16, '\xFF')));
    EXPECT_EQ(blocks[1].size(), 114u);
    EXPECT_EQ(Spaced(blocks[1].substr(35, 5)), "1C 70 01 00 0A");
    EXPECT_EQ(blocks[1].substr(40, 33), "PLEASE WAIT FOR YOUR SERVICE SOON");
}

TEST(QueueTicket, RefusalsSendNothing)
{
    quorlin::test::TempDir dir;
    QueueTicket t = Opening();

    t.topic = std::string(2000, 'T');
    ExpectRefused(SetQueueTicket(t, kGbk), "topic", "The topic may hold at most %1 bytes.");
    t.topic = std::string(945, 'T');
    EXPECT_EQ(SetQueueTicket(t, kGbk).joined().size(), 76u + 945u);
    t.topic = std::string(946, 'T');
    ExpectRefused(SetQueueTicket(t, kGbk), "topic");
    t.logoPath = quorlin::test::WriteBmp((dir / "logo.bmp").string(), 8, 8, quorlin::test::Black);
    t.topic = std::string(941, 'T');
    ExpectRefused(SetQueueTicket(t, kGbk), "topic");
    t.topic = std::string(940, 'T');
    EXPECT_TRUE(SetQueueTicket(t, kGbk).ok());

    // A picture that does not load would make FS q erase every stored logo.
    quorlin::test::WriteFile(dir / "broken.bmp", "BM not a picture");
    t = Opening();
    t.logoPath = (dir / "broken.bmp").string();
    ExpectRefused(SetQueueTicket(t, kGbk), "logo", "Load Bitmap Fail!");
    t.logoPath = (dir / "missing.bmp").string();
    ExpectRefused(SetQueueTicket(t, kGbk), "logo");

    t = Opening();
    t.topic = "NO. @end of the line";
    ExpectRefused(SetQueueTicket(t, kGbk), "topic");

    struct Date {
        int year, month, day;
    };
    for (const Date d :
         {Date{1999, 12, 31}, Date{2100, 1, 1}, Date{2023, 2, 29}, Date{2024, 13, 1}, Date{2024, 4, 31}}) {
        t = Opening();
        t.year = d.year;
        t.month = d.month;
        t.day = d.day;
        const Built refused = SetQueueTicket(t, kGbk);
        ExpectRefused(refused, d.year < 2000 || d.year > 2099 ? "date" : d.month > 12 ? "month" : "date");
    }
    t = Opening();
    t.year = 1999;
    EXPECT_EQ(SetQueueTicket(t, kGbk).refusal().message(), "Queue tickets take dates from 2000 to 2099 only.");
    t = Opening();
    t.year = 2024;
    t.month = 2;
    t.day = 29; // a leap day is a date
    EXPECT_TRUE(SetQueueTicket(t, kGbk).ok());

    for (int initial : {0, 65537, -5}) {
        t = Opening();
        t.initialValue = initial;
        ExpectRefused(SetQueueTicket(t, kGbk), "initialValue");
    }
    t = Opening();
    t.initialValue = 65536;
    EXPECT_EQ(Spaced(SetQueueTicket(t, kGbk).joined().substr(6, 2)), "FF FF");
    t = Opening();
    t.copies = 3;
    ExpectRefused(SetQueueTicket(t, kGbk), "copies");
    t = Opening();
    t.numberSize = 9;
    ExpectRefused(SetQueueTicket(t, kGbk), "numberSize");
    t = Opening();
    t.topicAlign = 3;
    ExpectRefused(SetQueueTicket(t, kGbk), "topicAlign");
}

TEST(QueueTicket, QueueOff)
{
    EXPECT_EQ(Spaced(QueueOff().joined()), "1F 1B 1F 84 01 00 00 00 01 15 11 19 00");
}

} // namespace
} // namespace quorlin::commands::test
