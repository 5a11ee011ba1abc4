// The settings the printer stores (the Advanced dialog and its DIP switch and paper-saving
// dialogs): `set NAME VALUE`, `dip` and `paper-saving`.
#include "cli/Command.h"
#include "cli/ConfigCommand.h"
#include "cli/LinkOptions.h"
#include "commands/ChoiceList.h"
#include "commands/CommandSettings.h"
#include "commands/DipSwitches.h"
#include "commands/PaperSaving.h"
#include "commands/SettingNames.h"

#include <algorithm>
#include <cstdio>

namespace quorlin::cli {
namespace {

namespace cmd = quorlin::commands;

void PrintSettingList()
{
    for (const cmd::SettingName& s : cmd::SettingNames()) {
        std::printf("%.*s  (%.*s)\n    %s\n", static_cast<int>(s.name.size()), s.name.data(),
                    static_cast<int>(s.labelKey.size()), s.labelKey.data(), s.allowed.c_str());
        for (const cmd::SettingOption& o : s.options)
            std::printf("    %.*s %.*s, default %.*s\n", static_cast<int>(o.name.size()), o.name.data(),
                        static_cast<int>(o.allowed.size()), o.allowed.data(), static_cast<int>(o.fallback.size()),
                        o.fallback.data());
    }
}

// The options `set` takes, each handed to the setting that accepts it.
constexpr std::string_view kSetOptions[] = {"--second", "--take-timeout", "--alarm-timeout",
                                            "--ip",     "--mask",         "--gateway"};

int RunSet(const Arguments& args)
{
    if (args.Has("--list")) {
        if (!args.Positional().empty())
            throw UsageError("set --list takes no NAME");
        PrintSettingList();
        return kExitOk;
    }
    const auto& p = args.Positional();
    if (p.empty() || p.size() > 2)
        throw UsageError("set takes NAME VALUE (see quorlinctl set --list)");
    cmd::SettingArgs setting;
    setting.value = p.size() == 2 ? p[1] : "";
    for (std::string_view option : kSetOptions)
        if (const auto value = args.Value(option))
            setting.options.emplace(std::string(option), *value);
    const cmd::Built built = cmd::BuildSetting(p[0], setting);
    cmd::KeepSetting keep;
    if (const cmd::SettingName* row = cmd::FindSettingName(p[0]); row && row->remember)
        keep = [row, &setting] { return cmd::Kept{row->remember(setting)}; };
    return RunBuilt("set " + p[0], args, built, {}, keep);
}

// --- DIP switches

struct Family {
    std::string_view word;
    cmd::DipFamily family;
    std::string_view extraName; // the list of the family that is no on/off pair
};
constexpr Family kFamilies[] = {
    {"p58", cmd::DipFamily::P58, ""},
    {"p76e", cmd::DipFamily::P76E, "chars-per-line"},
    {"p80", cmd::DipFamily::P80, "speed"},
};

const Family& FamilyOf(std::string_view word)
{
    for (const Family& f : kFamilies)
        if (cmd::SameName(f.word, word))
            return f;
    throw UsageError("dip takes p58, p76e or p80 first");
}

std::string Word(std::string_view text)
{
    return std::string(text);
}

void PrintSwitches(const Family& f)
{
    const cmd::DipChoices now = cmd::DipChoicesFromStored(f.family, cmd::LoadDipSwitchByte(f.family));
    const auto groups = cmd::DipGroups(f.family);
    std::printf("switches of %.*s (* as last set from this computer):\n", static_cast<int>(f.word.size()),
                f.word.data());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto mark = [&](int choice) { return now.groups[i] == choice ? "*" : ""; };
        std::printf("  %-16s %s%s | %s%s  (%s)\n", Word(groups[i].name).c_str(), mark(0), Word(groups[i].first).c_str(),
                    mark(1), Word(groups[i].second).c_str(), Word(groups[i].title).c_str());
    }
    const auto extras = cmd::DipExtraChoices(f.family);
    if (extras.empty())
        return;
    std::printf("  %-16s", Word(f.extraName).c_str());
    for (std::size_t i = 0; i < extras.size(); ++i)
        std::printf(" %s%s", static_cast<int>(i) == now.extra ? "*" : "", Word(extras[i].name).c_str());
    std::printf("\n");
}

// NAME=CHOICE: the choice of a switch by one of its two button texts, or 0 and 1.
int SwitchChoice(const cmd::DipGroup& g, std::string_view choice)
{
    if (choice == "0" || cmd::SameName(choice, g.first))
        return 0;
    if (choice == "1" || cmd::SameName(choice, g.second))
        return 1;
    throw UsageError("dip: " + Word(g.name) + " takes " + Word(g.first) + " or " + Word(g.second));
}

// Applies the NAME=CHOICE words to the choices the dialog would open with.
cmd::DipChoices ApplyWords(const Family& f, std::span<const std::string> words)
{
    cmd::DipChoices choices = cmd::DipChoicesFromStored(f.family, cmd::LoadDipSwitchByte(f.family));
    const auto groups = cmd::DipGroups(f.family);
    bool extraGiven = false, paperGiven = false;
    for (const std::string& word : words) {
        const auto eq = word.find('=');
        if (eq == std::string::npos)
            throw UsageError("dip: '" + word + "' is no NAME=CHOICE (see quorlinctl dip " + Word(f.word) + " --list)");
        const std::string_view name = std::string_view(word).substr(0, eq),
                               choice = std::string_view(word).substr(eq + 1);
        const auto group = std::find_if(groups.begin(), groups.end(),
                                        [&](const cmd::DipGroup& g) { return cmd::SameName(g.name, name); });
        if (group != groups.end()) {
            choices.groups[static_cast<std::size_t>(group - groups.begin())] = SwitchChoice(*group, choice);
            paperGiven = paperGiven || group->name == "paper-58mm";
        } else if (!f.extraName.empty() && cmd::SameName(f.extraName, name)) {
            choices.extra = cmd::ChoicePosition(cmd::DipExtraChoices(f.family), choice);
            if (choices.extra < 0)
                throw UsageError("dip: " + Word(f.extraName) + " takes " +
                                 cmd::ChoiceNames(cmd::DipExtraChoices(f.family)));
            extraGiven = true;
        } else {
            throw UsageError("dip: " + Word(f.word) + " has no switch '" + std::string(name) +
                             "' (see quorlinctl dip " + Word(f.word) + " --list)");
        }
    }
    if (f.family != cmd::DipFamily::P76E)
        return choices;
    // The characters per line and the paper width share bit 6: one given moves the other along,
    // both given must agree.
    const cmd::DipChoices tied = cmd::DipTieCharsPerLine(choices, extraGiven);
    if (extraGiven && paperGiven && tied.groups != choices.groups)
        throw UsageError("dip: chars-per-line " +
                         Word(cmd::kP76ECharsPerLine[static_cast<std::size_t>(choices.extra)].name) +
                         " does not fit that paper-58mm choice");
    return tied;
}

// Sends the switch byte; once a printer has it, it is kept where the dialog opens with it.
int RunDipByte(const Arguments& args, const Family& f, const cmd::Built& built, std::uint8_t switchByte)
{
    return RunBuilt("dip", args, built, {}, [&] { return cmd::Kept{cmd::SaveDipSwitchByte(f.family, switchByte)}; });
}

int RunDip(const Arguments& args)
{
    const auto& p = args.Positional();
    if (p.empty())
        throw UsageError("dip takes p58, p76e or p80 first");
    const Family& f = FamilyOf(p[0]);
    const std::span<const std::string> words(p.begin() + 1, p.end());
    if (args.Has("--list")) {
        PrintSwitches(f);
        return kExitOk;
    }
    if (const auto value = args.Value("--value")) {
        if (!words.empty())
            throw UsageError("dip: give NAME=CHOICE words or --value, not both");
        const auto number = cmd::ParseWholeNumber(*value);
        return RunDipByte(args, f, cmd::SetDipSwitchByte(number.value_or(-1000)),
                          static_cast<std::uint8_t>(number.value_or(0) & 0xFF));
    }
    if (words.empty())
        throw UsageError("dip: give NAME=CHOICE words or --value (see quorlinctl dip " + Word(f.word) + " --list)");
    const cmd::DipChoices choices = ApplyWords(f, words);
    return RunDipByte(args, f, cmd::SetDipSwitches(f.family, choices), cmd::DipByte(f.family, choices));
}

// --- paper saving

int RunPaperSaving(const Arguments& args)
{
    const auto& p = args.Positional();
    if (p.empty() || p.size() % 2 != 0)
        throw UsageError("paper-saving takes FUNCTION VALUE pairs: " + cmd::ChoiceNames(cmd::kPaperSavingFunctions));
    std::vector<cmd::Block> blocks;
    for (std::size_t i = 0; i < p.size(); i += 2) {
        if (cmd::ChoicePosition(cmd::kPaperSavingFunctions, p[i]) < 0)
            throw UsageError("paper-saving: \"" + p[i] +
                             "\" is not one of: " + cmd::ChoiceNames(cmd::kPaperSavingFunctions));
        const cmd::Built built = cmd::BuildSetting(p[i], {p[i + 1], {}});
        if (!built.ok())
            Refuse("paper-saving " + p[i], built.refusal());
        blocks.insert(blocks.end(), built.blocks().begin(), built.blocks().end());
    }
    return RunBuilt("paper-saving", args, blocks);
}

const CommandGroup kSettings{
    {"set",
     "NAME [VALUE] [OPTIONS] | --list",
     "change a setting the printer stores (width, density, code page, ...)",
     "Sends one setting to the printer, which keeps it. NAME and the accepted values mirror the labels and "
     "lists of the Advanced dialog and its network and paper-saving dialogs; set --list shows them all. "
     "Examples: set width 72mm; set density 5; set codepage 255 (the printer's code table number); set "
     "language English; set alarm off --take-timeout 10 --alarm-timeout 300; set baud 115200; set "
     "sensitivity 12 --second 12; set ip 192.168.1.100; set net --ip A --mask M --gateway G. An unknown "
     "NAME or VALUE exits with 2 and the accepted values, and nothing is sent. The composer's input code "
     "page belongs to this computer: quorlinctl ini \"CodePage Select\" CodePage N.",
     {
         {"--list", "", "show every NAME with its accepted values and options"},
         {"--second", "N", "sensitivity: the second sensitivity, 1 to 24 (not sent without it)"},
         {"--take-timeout", "S", "alarm: take-paper timeout in seconds, 0 to 65535 (default 10)"},
         {"--alarm-timeout", "S", "alarm: alarm timeout in seconds, 0 to 65535 (default 300)"},
         {"--ip", "A.B.C.D", "net: the printer's address (default: as last set)"},
         {"--mask", "A.B.C.D", "net: its subnet mask (default: as last set)"},
         {"--gateway", "A.B.C.D", "net: its gateway (default: as last set)"},
     },
     true,
     RunSet},
    {"dip",
     "p58|p76e|p80 [NAME=CHOICE ...] | --value N | --list",
     "set the printer's soft DIP switches",
     "Sends the soft DIP switch byte of a P58, P76E or P80 printer. Switches not named keep the choice "
     "last set from this computer (Printer.ini [SET] P58SW, P76ESW, P80SW), as the DIP dialogs open "
     "with it; the byte is kept there once a printer took it. CHOICE is a button text of the dialog "
     "or 0 and 1: dip p58 cutter=on cutter-mode=full; dip p80 speed=115200; dip p76e "
     "chars-per-line=30/25 (P76E: the characters per line and paper-58mm move together). --value "
     "sends a whole byte as it is.",
     {
         {"--value", "N", "the whole switch byte, 0 to 255 or -128 to -1 (write --value=-27)"},
         {"--list", "", "show the switches, their choices and the ones last set"},
     },
     true,
     RunDip},
    {"paper-saving",
     "FUNCTION VALUE [FUNCTION VALUE ...]",
     "switch the printer's paper-saving functions",
     "Sends each paper-saving function given, in order: top-blank off|on (remove the blank space at the "
     "top of a ticket), blank-lines, line-space and barcode-height 0%|25%|50%|75% (compress blank lines, "
     "line spacing and barcode height). Functions not named are left as the printer has them.",
     {},
     true,
     RunPaperSaving},
};

} // namespace
} // namespace quorlin::cli
