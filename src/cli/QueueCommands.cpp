// Queue tickets: the template the printer keeps and numbers itself (the queue-ticket dialog).
#include "cli/Command.h"
#include "cli/ConfigCommand.h"
#include "cli/LinkOptions.h"
#include "commands/ChoiceList.h"
#include "commands/QueueTicket.h"

#include <cstdio>
#include <ctime>

namespace quorlin::cli {
namespace {

namespace cmd = quorlin::commands;

int WholeOption(const Arguments& args, std::string_view option, int fallback)
{
    const auto text = args.Value(option);
    if (!text)
        return fallback;
    const auto value = cmd::ParseWholeNumber(*text);
    if (!value)
        throw UsageError(std::string(option) + ": \"" + *text + "\" is no whole number");
    return *value;
}

int AlignmentOption(const Arguments& args, std::string_view option)
{
    const auto text = args.Value(option);
    if (!text)
        return 1; // centred, as the dialog opens
    for (std::size_t i = 0; i < cmd::kAlignments.size(); ++i)
        if (cmd::SameName(cmd::kAlignments[i], *text))
            return static_cast<int>(i);
    throw UsageError(std::string(option) + " takes left, center or right");
}

// --date YYYY-MM-DD, or today.
void TakeDate(const Arguments& args, cmd::QueueTicket& t)
{
    const auto text = args.Value("--date");
    if (!text) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        t.year = local.tm_year + 1900, t.month = local.tm_mon + 1, t.day = local.tm_mday;
        return;
    }
    char end = 0;
    if (text->size() != 10 || std::sscanf(text->c_str(), "%4d-%2d-%2d%c", &t.year, &t.month, &t.day, &end) != 3)
        throw UsageError("--date takes YYYY-MM-DD, such as 2024-03-05");
}

int RunQueueSet(const Arguments& args)
{
    args.ExpectPositional(0, "no arguments, only options");
    cmd::QueueTicket t;
    t.initialValue = WholeOption(args, "--start", 1);
    TakeDate(args, t);
    t.copies = WholeOption(args, "--copies", 1);
    t.logoPath = args.Value("--logo").value_or("");
    t.topic = args.Value("--topic").value_or(std::string(cmd::kQueueTopicOpening));
    t.topicSize = WholeOption(args, "--topic-size", 1);
    t.topicAlign = AlignmentOption(args, "--topic-align");
    t.numberSize = WholeOption(args, "--number-size", 8);
    t.numberAlign = AlignmentOption(args, "--number-align");
    return RunBuilt("queue set", args, cmd::SetQueueTicket(t, TextCodePage()));
}

int RunQueueOff(const Arguments& args)
{
    args.ExpectPositional(0, "no arguments, only options");
    return RunBuilt("queue off", args, cmd::QueueOff());
}

const CommandGroup kQueue{
    {"queue set",
     "[--start N] [--date YYYY-MM-DD] [--copies 1|2] [--logo FILE] [--topic TEXT] ...",
     "switch queue tickets on with a template the printer numbers itself",
     "Sends the queue-ticket template: the printer then prints numbered tickets with the date. With "
     "--logo the picture goes into the printer's logo memory first (replacing the logos it keeps) and "
     "is printed above the topic. The defaults are those the queue-ticket dialog opens with.",
     {
         {"--start", "N", "the first ticket number, 1 to 65536 (default 1)"},
         {"--date", "YYYY-MM-DD", "the date printed, 2000 to 2099 (default today)"},
         {"--copies", "1|2", "copies of each ticket (default 1)"},
         {"--logo", "FILE", "a picture printed above the topic (at most 576 dots wide)"},
         {"--topic", "TEXT", "the headline (default \"PLEASE WAIT FOR YOUR SERVICE SOON\")"},
         {"--topic-size", "1..8", "magnification of the headline (default 1)"},
         {"--topic-align", "WHERE", "left, center (default) or right"},
         {"--number-size", "1..8", "magnification of the number (default 8)"},
         {"--number-align", "WHERE", "left, center (default) or right"},
     },
     true,
     RunQueueSet},
    {"queue off", "[OPTIONS]", "switch queue tickets off", "", {}, true, RunQueueOff},
};

} // namespace
} // namespace quorlin::cli
