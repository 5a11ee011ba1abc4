// Pictures: a preview of the printer dots as a PBM file, and the two logo downloads, FS q (a list
// of logos in dot columns) and GS ( L function 67 (one logo under two key codes).
#include "cli/Command.h"
#include "cli/LinkOptions.h"
#include "imaging/ImageCommand.h"
#include "imaging/MonoBitmap.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace quorlin::cli {
namespace {

constexpr int kDefaultMaxWidth = 576; // 80 mm paper
constexpr int kDefaultKeyCode = 32;

struct ImageRequest {
    std::string_view action; // mono, logo or nv
    std::vector<std::string> files;
    int maxWidth = kDefaultMaxWidth;
    int kc1 = kDefaultKeyCode;
    int kc2 = kDefaultKeyCode;
    std::string pbm;
    imaging::Dither dither = imaging::Dither::Off;
    LinkOptions link;
};

std::optional<int> ParseInt(std::string_view text, int low, int high)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// Takes the number after option args[i]; an error names the option and its range.
void TakeNumber(const Args& args, std::size_t& i, int low, int high, int& value, std::string& error)
{
    const std::string_view option = args[i];
    const auto v = i + 1 < args.size() ? ParseInt(args[++i], low, high) : std::nullopt;
    if (v)
        value = *v;
    else
        error = std::string(option) + " needs a number from " + std::to_string(low) + " to " + std::to_string(high);
}

// Parses "mono|logo|nv" and its arguments; an empty `error` means success.
ImageRequest ParseImage(const Args& args, std::string& error)
{
    ImageRequest r;
    r.action = args.empty() ? "" : args[0];
    if (r.action != "mono" && r.action != "logo" && r.action != "nv") {
        error = "image needs mono, logo or nv";
        return r;
    }
    const bool sends = r.action != "mono";
    for (std::size_t i = 1; i < args.size() && error.empty(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--max-width" && r.action != "nv") {
            TakeNumber(args, i, 0, 65535, r.maxWidth, error);
        } else if (arg == "--kc1" && r.action == "nv") {
            TakeNumber(args, i, 0, 255, r.kc1, error);
        } else if (arg == "--kc2" && r.action == "nv") {
            TakeNumber(args, i, 0, 255, r.kc2, error);
        } else if (arg == "--dither") {
            const auto d = i + 1 < args.size() ? imaging::DitherFromName(args[++i]) : std::nullopt;
            if (d)
                r.dither = *d;
            else
                error = "--dither needs adaptive, floyd-steinberg, atkinson or ordered";
        } else if (arg == "-o" && !sends) {
            if (i + 1 < args.size())
                r.pbm = std::string(args[++i]);
            else
                error = "-o needs a file name";
        } else if (!arg.starts_with("-") || arg == "-") {
            r.files.emplace_back(arg);
        } else if (!sends || TakeLinkOption(args, i, r.link, error) == OptionResult::NotMine) {
            error = "unknown option '" + std::string(arg) + "'";
        }
    }
    if (!error.empty())
        return r;
    if (r.action == "logo" ? r.files.empty() : r.files.size() != 1)
        error = r.action == "logo" ? "image logo needs at least one picture file" : "give exactly one picture file";
    else if (r.action == "mono" && r.pbm.empty())
        error = "image mono needs -o OUT.pbm";
    return r;
}

void ReportUnreadable(const std::string& path)
{
    std::fprintf(stderr, "quorlinctl: %s: not a picture that can be read; left out\n", path.c_str());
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
        return UsageError(r.files[0] + ": not a picture that can be read");
    if (!WritePbm(r.pbm, bitmap)) {
        std::fprintf(stderr, "quorlinctl: cannot write '%s'\n", r.pbm.c_str());
        return kExitFailed;
    }
    return kExitOk;
}

int Send(const ImageRequest& r, const std::vector<std::uint8_t>& bytes)
{
    std::string error;
    if (!ConfigureLink(r.link, error))
        return UsageError(error);
    return FinishSend(SendData(bytes.data(), bytes.size()));
}

// A list where nothing loads is not sent: an FS q without logos would clear the printer's.
int Logo(const ImageRequest& r)
{
    vesk::ImageCommand cmd;
    std::vector<std::string> skipped;
    const int logos = cmd.appendLogoSet(r.files, r.maxWidth, &skipped, r.dither);
    for (const std::string& path : skipped)
        ReportUnreadable(path);
    if (logos == 0)
        return UsageError("no picture could be read; nothing sent");
    return Send(r, cmd.bytes());
}

int Nv(const ImageRequest& r)
{
    vesk::ImageCommand cmd;
    switch (cmd.appendNvGraphic(r.files[0], r.kc1, r.kc2, r.dither)) {
    case vesk::ImageCommand::NvResult::Undecodable:
        ReportUnreadable(r.files[0]);
        return UsageError("nothing sent");
    case vesk::ImageCommand::NvResult::TooLarge:
        return UsageError(r.files[0] + ": too large for one GS ( L definition (at most 65524 bytes of dots)");
    case vesk::ImageCommand::NvResult::Appended:
        break;
    }
    return Send(r, cmd.bytes());
}

int RunImage(const Args& args)
{
    std::string error;
    const ImageRequest r = ParseImage(args, error);
    if (!error.empty())
        return UsageError(error);
    if (r.action == "mono")
        return Mono(r);
    return r.action == "logo" ? Logo(r) : Nv(r);
}

const CommandGroup kImage{
    {"image", "image mono|logo|nv FILE... [OPTIONS]",
     "pictures as printer dots: mono FILE -o OUT.pbm (preview), logo FILE... (FS q download), nv FILE (GS ( L "
     "definition); --max-width N (mono, logo; default 576), --kc1 N --kc2 N (nv; default 32), --dither "
     "adaptive|floyd-steinberg|atkinson|ordered (default adaptive), link options",
     RunImage},
};

} // namespace
} // namespace quorlin::cli
