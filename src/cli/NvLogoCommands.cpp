// The printer's logo memory and picture prints: old NV logos (FS q download, FS p print, clear),
// NV graphics under two key codes (GS ( L define, print, delete) and one raster print (GS v 0).
#include "cli/Command.h"
#include "cli/LinkOptions.h"
#include "cli/PictureMemory.h"
#include "cli/PictureOptions.h"
#include "commands/LogoJobs.h"
#include "console/FileAccess.h"
#include "console/Translate.h"

#include <string>
#include <vector>

namespace quorlin::cli {
namespace {

namespace img = quorlin::imaging;
using commands::PictureSend;

constexpr std::size_t kMostLogos = 6;

// Why `path` gave no picture, in words.
std::string PictureProblem(const std::string& path)
{
    const OpenedFile file = OpenRegularFile(path);
    return path + ": " + (file.valid() ? std::string("not a picture that can be read") : file.why);
}

[[noreturn]] void Refuse(std::string_view command, std::string_view key, const std::string& detail = {})
{
    std::string message = std::string(command) + ": " + TranslateU8(key);
    if (!detail.empty())
        message += " (" + detail + ")";
    throw UsageError(message);
}

int Send(const Arguments& args, PictureSend send)
{
    return RunPrinterJob(args, commands::SendPicture(std::move(send)));
}

img::LogoSize SizeOption(const Arguments& args)
{
    return static_cast<img::LogoSize>(args.Int("--size", 0, 3, 0));
}

// --kc1 and --kc2, both required; any whole number of the dialog's box, of which the low byte is
// sent (define and print check kc1's range themselves).
std::pair<int, int> KeyCodes(const Arguments& args, std::string_view command)
{
    const auto kc1 = args.Int("--kc1", 0, 65535), kc2 = args.Int("--kc2", 0, 65535);
    if (!kc1 || !kc2)
        throw UsageError(std::string(command) + " needs --kc1 N and --kc2 N");
    return {*kc1, *kc2};
}

int RunLogoDownload(const Arguments& args)
{
    return DownloadLogos(args, "logo download", args.Positional(), img::kLogoMaxWidth);
}

int RunLogoPrint(const Arguments& args)
{
    args.ExpectPositional(0, "no arguments, only options");
    const img::Built built = img::OldLogoPrint(SizeOption(args), !args.Has("--no-cut"));
    return Send(args, {built.blocks, "Print Bitmap command send successful"});
}

int RunLogoClear(const Arguments& args)
{
    args.ExpectPositional(0, "no arguments, only options");
    return Send(args, {{img::OldLogoClear()}, "Clear success!", "Clear failure!"});
}

int RunNvDefine(const Arguments& args)
{
    args.ExpectPositional(1, "one picture file");
    const auto [kc1, kc2] = KeyCodes(args, "nv define");
    return DefineNvGraphic(args, "nv define", args.Positional()[0], kc1, kc2);
}

int RunNvPrint(const Arguments& args)
{
    args.ExpectPositional(0, "no arguments, only options");
    const auto [kc1, kc2] = KeyCodes(args, "nv print");
    const img::Built built = img::NvPrint(kc1, kc2, SizeOption(args), !args.Has("--no-cut"));
    if (!built.ok())
        Refuse("nv print", built.refusal);
    return Send(args, {built.blocks, "Print Bitmap command send successful"});
}

int RunNvDelete(const Arguments& args)
{
    args.ExpectPositional(0, "no arguments, only options");
    const auto [kc1, kc2] = KeyCodes(args, "nv delete");
    return Send(args, {{img::NvDelete(kc1, kc2)}, "Clear success!", "Clear failure!"});
}

int RunNvDeleteAll(const Arguments& args)
{
    args.ExpectPositional(0, "no arguments, only options");
    return Send(args, {{img::NvDeleteAll()}, "Clear success!", "Clear failure!"});
}

int RunRaster(const Arguments& args)
{
    args.ExpectPositional(1, "one picture file");
    const auto width = args.Value("--width");
    int dots = 0;
    for (const int offered : img::kRasterWidths)
        if (width == std::to_string(offered))
            dots = offered;
    if (dots == 0)
        throw UsageError("raster needs --width 384, 512, 576 or 640");
    const std::string& path = args.Positional()[0];
    const img::Built built = img::RasterPrint(path, dots, DitherOption(args));
    if (!built.ok()) {
        // A file that gives no picture counts as narrower than the printer; say which it is.
        const OpenedFile file = OpenRegularFile(path);
        Refuse("raster", built.refusal, file.valid() ? "" : path + ": " + file.why);
    }
    return Send(args, {built.blocks, nullptr, nullptr, true});
}

} // namespace

// A download of pictures of which one cannot be read would shift the logo numbers of those after
// it: nothing is sent then.
int DownloadLogos(const Arguments& args, std::string_view command, const std::vector<std::string>& files, int maxWidth)
{
    if (files.empty() || files.size() > kMostLogos)
        throw UsageError(std::string(command) + " takes one to six picture files");
    const img::Built built = img::OldLogoDownload(files, DitherOption(args), maxWidth);
    for (const std::string& path : built.skipped)
        PrintError(PictureProblem(path));
    if (!built.skipped.empty())
        throw UsageError(std::string(command) + ": nothing sent");
    if (!built.ok())
        Refuse(command, built.refusal);
    return Send(args, {built.blocks, nullptr, nullptr, true});
}

int DefineNvGraphic(const Arguments& args, std::string_view command, const std::string& path, int kc1, int kc2)
{
    const img::Built built = img::NvDefine(path, kc1, kc2, DitherOption(args));
    if (!built.ok())
        Refuse(command, built.refusal, built.refusal == "Load Bitmap Fail!" ? PictureProblem(path) : "");
    return Send(args, {built.blocks, nullptr, nullptr, true});
}

namespace {

constexpr Option kSize{"--size", "0..3", "0 normal (default), 1 double width, 2 double height, 3 both"};
constexpr Option kNoCut{"--no-cut", "", "feed only; no cut after the logo"};
constexpr Option kKc1{"--kc1", "N", "first key code: 32 to 126 to define or print"};
constexpr Option kKc2{"--kc2", "N", "second key code"};

const CommandGroup kNvLogo{
    {"logo download",
     "FILE... [--dither KIND]",
     "download up to six pictures as the printer's logos 1, 2, ... (FS q)",
     "Downloads the pictures, in the order given, into the printer's logo memory in one FS q command; "
     "what the printer stored before is replaced. A picture wider than 576 dots is scaled down to 576. "
     "When one of the files cannot be read as a picture, nothing is sent.",
     {kDitherOption},
     true,
     RunLogoDownload},
    {"logo print",
     "[--size 0..3] [--no-cut]",
     "print logo 1 of the printer's logo memory (FS p)",
     "Prints logo 1, centred, in the size chosen, then feeds and cuts the paper. The feed and the cut "
     "are sent only when the print command went through.",
     {kSize, kNoCut},
     true,
     RunLogoPrint},
    {"logo clear",
     "",
     "clear the printer's logo memory",
     "Replaces every stored logo by one blank logo of 8 x 8 dots.",
     {},
     true,
     RunLogoClear},
    {"nv define",
     "FILE --kc1 N --kc2 N [--dither KIND]",
     "define one NV graphic under two key codes (GS ( L)",
     "Stores the picture at its own size under the key codes. The definition must stay below 65535 "
     "bytes (a picture of 640 x 800 dots or a little more).",
     {kKc1, kKc2, kDitherOption},
     true,
     RunNvDefine},
    {"nv print",
     "--kc1 N --kc2 N [--size 0..3] [--no-cut]",
     "print the NV graphic stored under two key codes",
     "Prints the NV graphic of the key codes, centred, in the size chosen, then feeds and cuts the "
     "paper. The feed and the cut are sent only when the print command went through.",
     {kKc1, kKc2, kSize, kNoCut},
     true,
     RunNvPrint},
    {"nv delete",
     "--kc1 N --kc2 N",
     "delete the NV graphic stored under two key codes",
     "Deletes the graphic of the key codes; the low byte of each number is sent, whatever its range.",
     {{"--kc1", "N", "first key code"}, kKc2},
     true,
     RunNvDelete},
    {"nv delete-all", "", "delete every NV graphic of the printer", "", {}, true, RunNvDeleteAll},
    {"raster",
     "FILE --width 384|512|576|640 [--dither KIND]",
     "print a picture once as a raster bit image (GS v 0)",
     "Prints the picture at its own full width, not scaled: it must be at least as wide as the "
     "printer's print width (--width in dots: 384 for 58 mm paper, 512, 576 or 640 for 80 mm). "
     "Without --dither a dot prints black when its colour is dark (B x 65536 + G x 256 + R below "
     "8000000).",
     {{"--width", "DOTS", "the printer's print width: 384, 512, 576 or 640"}, kDitherOption},
     true,
     RunRaster},
};

} // namespace
} // namespace quorlin::cli
