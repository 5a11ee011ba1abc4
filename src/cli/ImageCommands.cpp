// Pictures: a preview of the printer dots as a PBM file, and the older names of the two logo
// downloads, image logo (logo download, FS q) and image nv (nv define, GS ( L function 67).
#include "cli/Command.h"
#include "cli/PictureMemory.h"
#include "cli/PictureOptions.h"
#include "imaging/MonoBitmap.h"

#include <fstream>
#include <string>
#include <vector>

namespace quorlin::cli {
namespace {

constexpr int kDefaultMaxWidth = 576; // 80 mm paper
constexpr int kDefaultKeyCode = 32;

struct ImageRequest {
    std::string action; // mono, logo or nv
    std::vector<std::string> files;
    int maxWidth = kDefaultMaxWidth;
    int kc1 = kDefaultKeyCode;
    int kc2 = kDefaultKeyCode;
    std::string pbm;
    imaging::Dither dither = imaging::Dither::Off;
};

// Checks "mono|logo|nv FILE..." and the options that belong to the action.
ImageRequest ParseImage(const Arguments& args)
{
    ImageRequest r;
    const auto& p = args.Positional();
    r.action = p.empty() ? "" : p[0];
    if (r.action != "mono" && r.action != "logo" && r.action != "nv")
        throw UsageError("image needs mono, logo or nv");
    r.files.assign(p.begin() + 1, p.end());
    const bool nv = r.action == "nv";
    if (nv && args.Has("--max-width"))
        throw UsageError("--max-width is for mono and logo");
    if (!nv && (args.Has("--kc1") || args.Has("--kc2")))
        throw UsageError("--kc1 and --kc2 are for nv");
    if (r.action != "mono" && args.Has("-o"))
        throw UsageError("-o is for mono");
    r.maxWidth = args.Int("--max-width", 0, 65535, kDefaultMaxWidth);
    // What the key code boxes of nv define take; define checks kc1's range itself.
    r.kc1 = args.Int("--kc1", 0, 65535, kDefaultKeyCode);
    r.kc2 = args.Int("--kc2", 0, 65535, kDefaultKeyCode);
    r.pbm = args.Value("-o").value_or("");
    r.dither = DitherOption(args);
    if (r.action != "logo" && r.files.size() != 1)
        throw UsageError("give exactly one picture file");
    if (r.action == "mono" && r.pbm.empty())
        throw UsageError("image mono needs -o OUT.pbm");
    return r;
}

bool WritePbm(const std::string& path, const MonoBitmap& bitmap)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "P4\n" << bitmap.width << ' ' << bitmap.height << '\n';
    // PBM rows are whole bytes with the leftmost dot in the high bit and a set bit black: the
    // first `height` rows of the row layout as they are.
    const std::size_t rowBytes = (static_cast<std::size_t>(bitmap.width) + 7) / 8;
    out.write(reinterpret_cast<const char*>(bitmap.data.data()),
              static_cast<std::streamsize>(rowBytes * static_cast<std::size_t>(bitmap.height)));
    return static_cast<bool>(out.flush());
}

int Mono(const ImageRequest& r)
{
    MonoBitmap bitmap;
    if (bitmap.load(r.files[0], MonoBitmap::Layout::Row, r.maxWidth, r.dither) <= 0)
        throw UsageError(r.files[0] + ": not a picture that can be read");
    if (!WritePbm(r.pbm, bitmap)) {
        PrintError("cannot write '" + r.pbm + "'");
        return kExitFailed;
    }
    return kExitOk;
}

int RunImage(const Arguments& args)
{
    const ImageRequest r = ParseImage(args);
    if (r.action == "mono")
        return Mono(r);
    if (r.action == "logo")
        return DownloadLogos(args, "image logo", r.files, r.maxWidth);
    return DefineNvGraphic(args, "image nv", r.files[0], r.kc1, r.kc2);
}

const CommandGroup kImage{{
    "image",
    "mono|logo|nv FILE... [OPTIONS]",
    "pictures as printer dots: a PBM preview, FS q logos, a GS ( L graphic",
    "mono FILE -o OUT.pbm writes the printer dots of a picture as a PBM file. image logo and image nv "
    "are the older names of logo download and nv define, kept for scripts, with the same checks and the "
    "same job: logo FILE... downloads one to six pictures as the printer's logos (FS q), each at most "
    "--max-width dots wide, and sends nothing when one cannot be read; nv FILE defines one graphic "
    "(GS ( L) at its own size under the key codes --kc1 and --kc2 (kc1 32 to 126).",
    {
        {"--max-width", "N", "widest picture in dots for mono and logo (default 576)"},
        {"--kc1", "N", "first key code for nv, 32 to 126 (default 32)"},
        {"--kc2", "N", "second key code for nv (default 32)"},
        {"-o", "OUT.pbm", "where mono writes its PBM file"},
        kDitherOption,
    },
    true,
    RunImage,
}};

} // namespace
} // namespace quorlin::cli
