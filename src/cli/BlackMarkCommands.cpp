// Black-mark paper: the mark mode, the longest ticket, the widest mark, the cutting and print
// starting positions, and the three test prints of the black-mark dialog.
#include "cli/Command.h"
#include "cli/ConfigCommand.h"
#include "cli/LinkOptions.h"
#include "commands/BlackMark.h"
#include "commands/CommandSettings.h"

#include <algorithm>

namespace quorlin::cli {
namespace {

namespace cmd = quorlin::commands;
using Values = cmd::BlackMarkValues;
using Mode = cmd::BlackMarkMode;

constexpr cmd::SendReport kSetReport{"Set successful!", "Set failed!"};

// The actions that set one distance, as the dialog's setting buttons do: the value is sent, and
// kept in Printer.ini once the printer has it.
struct DistanceAction {
    std::string_view name;
    int Values::*value;
    std::string_view field; // the builders' name of the value
    std::string_view key;   // where Printer.ini [SET] keeps it
    bool (*remember)(int);
    cmd::Built (*build)(const Values&, Mode, int printerClass);
    cmd::SendReport report;
};

// clang-format off
const DistanceAction kDistances[] = {
    {"length",       &Values::maxLength,  "maxLength", "BLMMAX",    cmd::SaveBlackMarkMaxLength,
     [](const Values& v, Mode, int) { return cmd::SetBlackMarkMaxLength(v); }, kSetReport},
    {"width",        &Values::maxWidth,   "maxWidth",  "BLMWITCH",  cmd::SaveBlackMarkMaxWidth,
     [](const Values& v, Mode, int) { return cmd::SetBlackMarkMaxWidth(v); }, kSetReport},
    {"cut-offset",   &Values::cutOffset,  "cutOffset", "BLMLCUT",   cmd::SaveBlackMarkCutOffset,
     cmd::SetBlackMarkCutPosition, {}},
    {"print-offset", &Values::printToCut, "printToCut", "BLMPRTCUT", cmd::SaveBlackMarkPrintToCut,
     cmd::SetBlackMarkPrintStart, {}},
};
// clang-format on

// The actions without a value: the mark mode and the test prints (with the values kept).
struct FixedAction {
    std::string_view name;
    cmd::Built (*build)(const Values&);
    cmd::SendReport report;
};
const FixedAction kFixed[] = {
    {"on",
     [](const Values&) { return cmd::OpenBlackMark(); },
     {"Open Black Mark successful!", "Open Black Mark failed!"}},
    {"off",
     [](const Values&) { return cmd::CloseBlackMark(); },
     {"Close Black Mark successful!", "Close Black Mark failed!"}},
    {"test-cut", cmd::BlackMarkFeedToCutTest, {}},
    {"test-start", cmd::BlackMarkFeedToPrintStartTest, {}},
    {"test-ticket", cmd::BlackMarkTicketTest, {}},
};

constexpr std::string_view kActions =
    "on, off, length MM, width MM, cut-offset MM, print-offset MM, test-cut, test-start, test-ticket";

// A value kept in Printer.ini that the setting refuses is no mistake of the command line's.
[[noreturn]] void RefuseDistance(const DistanceAction& action, const cmd::Refusal& refusal)
{
    const auto kept = std::find_if(std::begin(kDistances), std::end(kDistances),
                                   [&](const DistanceAction& d) { return d.field == refusal.field; });
    if (kept == std::end(kDistances) || kept == &action)
        Refuse("blackmark " + std::string(action.name), refusal);
    throw UsageError("blackmark " + std::string(action.name) + ": Printer.ini [SET] " + std::string(kept->key) +
                     " holds a " + std::string(kept->name) + " the printer does not take (" + refusal.message() +
                     "); set it first with blackmark " + std::string(kept->name));
}

Mode ModeOption(const Arguments& args)
{
    return args.Value("--mode").value_or("80") == "76" ? Mode::Mode76 : Mode::Mode80;
}

int RunDistance(const Arguments& args, const DistanceAction& action, Values values)
{
    if (args.Positional().size() != 2)
        throw UsageError("blackmark " + std::string(action.name) + " takes MM, a whole number of millimetres");
    const auto millimetres = cmd::ParseWholeNumber(args.Positional()[1]);
    if (!millimetres)
        throw UsageError("blackmark " + std::string(action.name) + ": \"" + args.Positional()[1] +
                         "\" is no whole number of millimetres");
    values.*action.value = *millimetres;
    const cmd::Built built = action.build(values, ModeOption(args), PrinterClassOption(args));
    if (!built.ok())
        RefuseDistance(action, built.refusal());
    return RunBuilt("blackmark", args, built, action.report, [&] { return cmd::Kept{action.remember(*millimetres)}; });
}

// The impact printer's dialog (76 mode) has no ticket length, mark width or offset direction.
void RefuseWhatMode76Lacks(const Arguments& args, std::string_view name)
{
    if (ModeOption(args) != Mode::Mode76)
        return;
    if (name == "length" || name == "width")
        throw UsageError("blackmark " + std::string(name) +
                         ": the impact printer (--mode 76) takes no ticket length or mark width; they are "
                         "for 80 mode");
    if (args.Has("--back"))
        throw UsageError("blackmark " + std::string(name) +
                         ": --back is for 80 mode; the impact printer (--mode 76) counts its offsets with the feed");
}

int RunBlackMark(const Arguments& args)
{
    if (args.Positional().empty())
        throw UsageError("blackmark takes one of: " + std::string(kActions));
    const std::string& name = args.Positional()[0];
    if (const auto mode = args.Value("--mode"); mode && *mode != "80" && *mode != "76")
        throw UsageError("--mode takes 80 or 76");
    RefuseWhatMode76Lacks(args, name);
    Values values = cmd::LoadBlackMarkValues();
    values.direction = args.Has("--back") ? 1 : 0;
    for (const DistanceAction& d : kDistances)
        if (d.name == name)
            return RunDistance(args, d, values);
    for (const FixedAction& f : kFixed)
        if (f.name == name) {
            args.ExpectPositional(1, "action without a value");
            return RunBuilt("blackmark " + name, args, f.build(values), f.report);
        }
    throw UsageError("blackmark: \"" + name + "\" is not one of: " + std::string(kActions));
}

const CommandGroup kBlackMark{{
    "blackmark",
    "on|off|length MM|width MM|cut-offset MM [--back]|print-offset MM|test-cut|test-start|test-ticket",
    "black-mark paper: mark mode, distances and test prints",
    "Does what the buttons of the black-mark dialog do. on and off switch black-mark mode. length (50 to "
    "500 mm, mark to mark), width (3 to 30 mm, the widest mark), cut-offset (0 to 1000 mm, mark to "
    "cutting position) and print-offset (print position to cutting position) are sent, and kept in "
    "Printer.ini [SET] once a printer took them (not after --preview or --output); the other distances "
    "come from there as the dialog shows them. 80 mode counts 8 dots a millimetre for the 58 and 80 mm "
    "printer classes; 76 mode (the impact printer) counts steps of 0.176 mm and takes neither length, "
    "width nor --back. test-cut feeds to the next cutting position, test-start to the next print start, "
    "test-ticket prints a short ticket; each prints its distances as kept.",
    {
        {"--back", "", "80 mode: the offset is against the feed direction (default: with it)"},
        {"--mode", "80|76", "80 (default) or 76, the impact printer's mode"},
        {"--class", "58|76|80", "printer class (default: Printer.ini, as the main window)"},
    },
    true,
    RunBlackMark,
}};

} // namespace
} // namespace quorlin::cli
