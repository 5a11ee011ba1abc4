// quorlinctl status and send --check-status against the virtual printer on a loopback address of
// the tests' own, its conditions set through its control commands.
#include "VirtualPrinter.h"
#include "support/RunCtl.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <sstream>
#include <thread>

namespace quorlin {
namespace {

using namespace std::chrono_literals;
using Outcome = test::CtlOutcome;

class StatusCommand : public ::testing::Test {
protected:
    // The printer on port 9100 of `address`, an address of each test's own: the tests run side
    // by side; with `statusPort` also its configuration and status port 4000 for --watch.
    void Start(const std::string& address, bool statusPort = false)
    {
        target = address + ":9100";
        vprinter::Options o;
        o.address = address;
        o.configPort = statusPort ? 4000 : -1;
        o.outDir = dir / "printer";
        std::filesystem::create_directories(o.outDir);
        printer = std::make_unique<vprinter::VirtualPrinter>(o);
        std::string error;
        ASSERT_TRUE(printer->Start(error)) << error;
        test::WriteFile(dir / "Printer.ini", "[Printer Address]\nIP=" + address + "\n");
    }

    void Set(const std::string& control) { ASSERT_EQ(printer->Control(control), "ok") << control; }

    Outcome Run(std::vector<std::string> args) { return test::RunQuorlinctl(dir.path(), std::move(args)); }

    // The bytes the printer received on its raw port, once `expected` of them came (or after 3 s).
    std::string Received(std::size_t expected)
    {
        const auto file = dir / "printer/raw-raw.bin";
        for (int i = 0; i < 300; ++i) {
            if (std::filesystem::exists(file) && std::filesystem::file_size(file) >= expected)
                break;
            std::this_thread::sleep_for(10ms);
        }
        return std::filesystem::exists(file) ? test::ReadFile(file) : std::string();
    }

    test::TempDir dir;
    std::string target;
    std::unique_ptr<vprinter::VirtualPrinter> printer;
};

struct FlagCase {
    const char* flag; // nullptr: the printer as it starts
    const char* words;
    int status;
};

// The conditions each flag brings: cover open, paper out and an unrecoverable error also put the
// printer offline, as a real one does.
const FlagCase kFlags[] = {
    {nullptr, "online", 0},
    {"paper-near-end", "online paper-near-end", 0},
    {"drawer-open", "online drawer-open", 0},
    {"feed-button", "online feed-button", 0},
    {"offline", "offline", 3},
    {"paper-out", "offline paper-out", 3},
    {"cover-open", "offline cover-open", 3},
    {"cutter-error", "online cutter-error", 3},
    {"recoverable-error", "online recoverable-error", 3},
    {"unrecoverable-error", "offline unrecoverable-error", 3},
};

TEST_F(StatusCommand, EachConditionInWordsAndJson)
{
    ASSERT_NO_FATAL_FAILURE(Start("127.0.41.7"));
    for (const FlagCase& c : kFlags) {
        SCOPED_TRACE(c.flag ? c.flag : "none");
        ASSERT_EQ(printer->Control("status clear"), "ok");
        if (c.flag)
            Set(std::string("status ") + c.flag + " on");

        const Outcome words = Run({"status"});
        EXPECT_EQ(words.status, c.status) << words.err;
        EXPECT_EQ(words.out, std::string(c.words) + "\n");

        const Outcome json = Run({"status", "--json"});
        EXPECT_EQ(json.status, c.status) << json.err;
        const auto object = nlohmann::json::parse(json.out);
        EXPECT_EQ(object["target"], target);
        EXPECT_EQ(object["answered"], true);
        EXPECT_EQ(object["ready"], c.status == 0);
        std::string joined;
        for (const auto& word : object["conditions"])
            joined += (joined.empty() ? "" : " ") + word.get<std::string>();
        EXPECT_EQ(joined, c.words);
    }
}

// The lamps of --watch, as "word:colour" pairs, from the last line it printed.
std::map<std::string, std::string> LastLamps(const std::string& out)
{
    std::map<std::string, std::string> lamps;
    const std::size_t end = out.find_last_not_of('\n');
    const std::size_t start = out.rfind('\n', end);
    std::istringstream line(out.substr(start == std::string::npos ? 0 : start + 1, end + 1));
    for (std::string pair; line >> pair;)
        if (const auto colon = pair.find(':'); colon != std::string::npos)
            lamps[pair.substr(0, colon)] = pair.substr(colon + 1);
    return lamps;
}

// The lamps and the status words tell the same: each lamp is red exactly when its condition is
// among the words, near end of paper and the cutter error included; busy has no bit and stays
// green while the printer answers.
TEST_F(StatusCommand, WatchLampsAgreeWithTheStatusWords)
{
    ASSERT_NO_FATAL_FAILURE(Start("127.0.41.10", true));
    for (const FlagCase& c : kFlags) {
        SCOPED_TRACE(c.flag ? c.flag : "none");
        ASSERT_EQ(printer->Control("status clear"), "ok");
        if (c.flag)
            Set(std::string("status ") + c.flag + " on");
        const std::string words = " " + Run({"status"}).out;
        const Outcome watch = Run({"status", "--watch", "--seconds", "1", "--address", "127.0.41.10"});
        EXPECT_EQ(watch.status, 0) << watch.err;
        const auto lamps = LastLamps(watch.out);
        ASSERT_EQ(lamps.size(), 10u) << watch.out;
        for (const auto& [word, colour] : lamps) {
            const bool holds =
                words.find(" " + word + " ") != std::string::npos || words.find(" " + word + "\n") != std::string::npos;
            EXPECT_EQ(colour, holds ? "red" : "green") << word << " in " << watch.out;
        }
    }
}

// A printer that takes the connection but never answers: no lamp turns green, the online lamp
// is red, the others black, and the line says that the printer does not answer.
TEST_F(StatusCommand, WatchNeverShowsASilentPrinterOnline)
{
    ASSERT_NO_FATAL_FAILURE(Start("127.0.41.11", true));
    Set("fault silent on");
    const Outcome watch = Run({"status", "--watch", "--seconds", "3", "--address", "127.0.41.11"});
    EXPECT_EQ(watch.status, 0) << watch.err;
    EXPECT_EQ(watch.out.find(":green"), std::string::npos) << watch.out;
    const auto lamps = LastLamps(watch.out);
    EXPECT_EQ(lamps.at("offline"), "red") << watch.out;
    EXPECT_EQ(lamps.at("paper-near-end"), "black") << watch.out;
    EXPECT_TRUE(watch.out.ends_with("offline:red  (the printer does not answer)\n")) << watch.out;
}

TEST_F(StatusCommand, SilentPrinterExitsWithOne)
{
    ASSERT_NO_FATAL_FAILURE(Start("127.0.41.8"));
    Set("fault silent on");
    const Outcome words = Run({"status"});
    EXPECT_EQ(words.status, 1);
    EXPECT_EQ(words.out, "");
    EXPECT_EQ(words.err, "quorlinctl: " + target + ": no status: no answer to the status request within 1 s\n");

    const Outcome json = Run({"--port", "net", "status", "--json"});
    EXPECT_EQ(json.status, 1);
    const auto object = nlohmann::json::parse(json.out);
    EXPECT_EQ(object["answered"], false);
    EXPECT_EQ(object["reason"], "no answer to the status request within 1 s");
    EXPECT_FALSE(object.contains("conditions"));
}

TEST_F(StatusCommand, CheckStatusRefusesToSendToAPrinterThatIsNotReady)
{
    ASSERT_NO_FATAL_FAILURE(Start("127.0.41.9"));
    const std::string request("\x1b\x76\x00", 3);
    Set("status paper-out on");
    const Outcome refused = Run({"send", "--check-status", "first\n"});
    EXPECT_EQ(refused.status, 3);
    EXPECT_NE(refused.err.find("the printer is not ready: offline, paper-out; nothing sent"), std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.out, "");

    Set("fault silent on");
    const Outcome unanswered = Run({"send", "--check-status", "second\n"});
    EXPECT_EQ(unanswered.status, 1);
    EXPECT_EQ(unanswered.err,
              "quorlinctl: " + target + ": no status: no answer to the status request within 1 s; nothing sent\n");

    Set("fault silent off");
    Set("status paper-out off");
    const Outcome sent = Run({"send", "--check-status", "third\n"});
    EXPECT_EQ(sent.status, 0) << sent.err;
    // Only the status requests reached the printer before the third text.
    EXPECT_EQ(Received(3 * request.size() + 6), request + request + request + "third\n");
}

} // namespace
} // namespace quorlin
