#include "printerapp/TestPage.h"

#include "commands/QrCode.h"
#include "console/ConsoleState.h"

#include <vector>

namespace quorlin::printerapp {

namespace {

const std::string kInit{"\x1B@", 2};
const std::string kCentre{"\x1B"
                          "a\x01",
                          3};
const std::string kLeft{"\x1B"
                        "a\x00",
                        3};
const std::string kDouble{"\x1D!\x11", 3};
const std::string kNormal{"\x1D!\x00", 3};

// A ramp from white on the left to black on the right, `rows` high, through the job reduction.
std::string GreyRamp(int paperDots, int rows)
{
    ReceiptEncoder encoder(paperDots, Finishing{.cut = CutWhen::Never}, Reduction::Diffusion);
    encoder.StartPage(paperDots, LineFormat::Grey);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(paperDots));
    for (int x = 0; x < paperDots; ++x)
        line[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(255 - x * 255 / (paperDots - 1));
    for (int y = 0; y < rows; ++y)
        encoder.Line(line);
    encoder.EndPage();
    return encoder.TakeOutput();
}

} // namespace

std::string TestPageBytes(const TestPageInfo& info, const std::string& qrText)
{
    std::string out = kInit + kCentre + kDouble + "TEST PAGE\n" + kNormal + info.printerName + "\n\n" + kLeft;
    out += "Driver: " + info.driver + "\n";
    out += "Device: " + info.device + "\n";
    out += "Paper: " + std::to_string(info.paperDots) + " dots, 203 dpi\n\n";
    out += kDouble + "Large text" + kNormal + "\nSmall text 0123456789\n\n" + kCentre;
    const commands::Built qr =
        commands::PrintQrCode(qrText, commands::QrOptions{.level = 1, .scale = 6}, Console().inputCodePage);
    if (qr.ok())
        out += qr.joined();
    out += "\n" + GreyRamp(info.paperDots, 64) + "\n" + kLeft;
    Finishing finishing = info.finishing;
    finishing.drawer = DrawerWhen::Never; // a test page never opens the cash drawer
    ReceiptEncoder end(info.paperDots, finishing, Reduction::Adaptive);
    end.EndJob();
    return out + "\n" + end.TakeOutput();
}

std::string IdentifySlipBytes(const std::string& printerName, const std::string& message)
{
    std::string out = kInit + kCentre + kDouble + printerName + "\n" + kNormal;
    if (!message.empty())
        out += message + "\n";
    ReceiptEncoder end(8, Finishing{}, Reduction::Adaptive);
    end.EndJob();
    return out + "\n" + end.TakeOutput();
}

} // namespace quorlin::printerapp
