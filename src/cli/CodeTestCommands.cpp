// The test prints of the Advanced dialog and the two-dimensional code dialog: barcodes, the QR
// code, the code page sample and the impact printer's H line.
#include "cli/Command.h"
#include "cli/ConfigCommand.h"
#include "cli/LinkOptions.h"
#include "commands/AdvancedCommands.h"
#include "commands/ChoiceList.h"
#include "commands/QrCode.h"

namespace quorlin::cli {
namespace {

namespace cmd = quorlin::commands;

int RunBarcode(const Arguments& args)
{
    args.ExpectPositional(1, "barcode TYPE");
    const std::string& typed = args.Positional()[0];
    int type = cmd::ChoicePosition(cmd::kBarcodeTests, typed);
    for (std::size_t i = 0; type < 0 && i < cmd::kBarcodeTests.size(); ++i)
        if (cmd::SameName(cmd::kBarcodeTests[i].type, typed))
            type = static_cast<int>(i);
    if (type < 0)
        throw UsageError("barcode: \"" + typed + "\" is not one of: " + cmd::ChoiceNames(cmd::kBarcodeTests));
    const int height =
        args.Int("--height", cmd::kBarcodeHeightMin, cmd::kBarcodeHeightMax, cmd::AdvancedOpening::barcodeHeight);
    return RunBuilt("barcode", args, cmd::PrintBarcodeTest(type, height));
}

int RunQr(const Arguments& args)
{
    args.ExpectPositional(1, "TEXT (quote it when it has blanks)");
    cmd::QrOptions options;
    if (const auto ecc = args.Value("--ecc")) {
        std::string_view level = *ecc;
        if (level.ends_with('%'))
            level.remove_suffix(1);
        options.level = cmd::ChoicePosition(cmd::kQrErrorLevels, level);
        if (options.level < 0)
            throw UsageError("--ecc takes " + cmd::ChoiceNames(cmd::kQrErrorLevels));
    }
    options.scale = args.Int("--scale", cmd::kQrScaleMin, cmd::kQrScaleMax, cmd::kQrScaleOpening);
    options.cut = args.Has("--cut");
    return RunBuilt("qr", args, cmd::PrintQrCode(args.Positional()[0], options, TextCodePage()));
}

int RunCodePageSample(const Arguments& args)
{
    args.ExpectPositional(0, "no arguments, only options");
    return RunBuilt("codepage-sample", args, cmd::PrintCodePageSample());
}

int RunHLine(const Arguments& args)
{
    args.ExpectPositional(0, "no arguments, only options");
    return RunBuilt("h-line", args, cmd::PrintHLine());
}

const CommandGroup kCodeTests{
    {"barcode",
     "TYPE [--height N]",
     "print the barcode test of one barcode type",
     "Prints a test barcode with its caption, centred, as the Advanced dialog's Print BarCode does. TYPE "
     "is one of UPC_A, UPC_E, EAN13, EAN8, CODE39, ITF, CODABAR, CODE93, CODE128 (EAN(JAN)13 and "
     "EAN(JAN)8 as the dialog writes them work too).",
     {{"--height", "N", "bar height in dots, 1 to 255 (default 129)"}},
     true,
     RunBarcode},
    {"qr",
     "TEXT [--ecc 7|15|25|30] [--scale 1..16] [--cut]",
     "print TEXT as a QR code drawn by the printer",
     "Sends TEXT (converted with the input code page of Printer.ini, 936 when absent) in the printer's "
     "QR code commands; the printer draws the symbol itself. The defaults are those the two-dimensional "
     "code dialog opens with: error correction 7%, module size 7, no cut.",
     {
         {"--ecc", "LEVEL", "error correction level in percent: 7, 15, 25 or 30 (default 7)"},
         {"--scale", "N", "module size in dots, 1 to 16 (default 7)"},
         {"--cut", "", "feed and cut after the symbol"},
     },
     true,
     RunQr},
    {"codepage-sample",
     "[OPTIONS]",
     "print every byte from 80 to FF in font B and font A",
     "Prints the 128 upper bytes of the printer's current code table, first in font B, then in font A, "
     "each followed by a cut.",
     {},
     true,
     RunCodePageSample},
    {"h-line",
     "[OPTIONS]",
     "print the impact printer's H test line",
     "Sends the impact printers' command that prints a line of H characters, to check the print head.",
     {},
     true,
     RunHLine},
};

} // namespace
} // namespace quorlin::cli
