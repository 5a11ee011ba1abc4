#include "preview/PreviewPicture.h"

#include "console/Translate.h"

#include <Font.h>

#include <algorithm>

namespace quorlin::preview {
namespace {

constexpr int kLineY = 12; // the cut line's first row in the band
constexpr int kLineRows = 2;
constexpr int kDash = 12; // dots of a dash, then kGap blank
constexpr int kGap = 6;
constexpr int kLabelY = 20;        // the label's top row in the band
constexpr int kBlankSlipDots = 64; // the strip shown when the job prints nothing

enum class Mark { Full, Partial, Dotted, None };

// The label in the printer's own character generator, centred on the band.
void DrawLabel(vprinter::Bitmap& picture, int top, const std::string& utf8)
{
    std::vector<vprinter::Bitmap> glyphs;
    int width = 0;
    for (const char16_t unit : Utf8ToUtf16(utf8)) {
        glyphs.push_back(vprinter::Font::Default().Glyph(unit));
        width += glyphs.back().width;
    }
    int x = std::max(0, (picture.width - width) / 2);
    for (const auto& glyph : glyphs) {
        vprinter::Overlay(picture, glyph, x, top + kLabelY);
        x += glyph.width;
    }
}

void DrawBand(vprinter::Bitmap& picture, int top, Mark mark, const std::string& label)
{
    const int w = picture.width;
    // A partial cut leaves the middle of the paper standing.
    const int hingeFrom = mark == Mark::Partial ? w / 2 - w / 12 : w;
    const int hingeTo = mark == Mark::Partial ? w / 2 + w / 12 : w;
    if (mark != Mark::None)
        for (int x = 0; x < w; ++x) {
            const bool on = mark == Mark::Dotted ? x % 4 == 0 : x % (kDash + kGap) < kDash;
            if (!on || (x >= hingeFrom && x < hingeTo))
                continue;
            for (int y = 0; y < (mark == Mark::Dotted ? 1 : kLineRows); ++y)
                picture.Set(x, top + kLineY + y);
        }
    DrawLabel(picture, top, label);
}

std::pair<Mark, const char*> EndingMark(const std::string& ending)
{
    if (ending == "full cut")
        return {Mark::Full, "full cut"};
    if (ending == "partial cut")
        return {Mark::Partial, "partial cut"};
    if (ending == "paper limit")
        return {Mark::Dotted, "roll limit reached"};
    return {Mark::None, "not cut"};
}

} // namespace

vprinter::Bitmap StackSlips(const JobPreview& preview)
{
    // Rows of each kept slip within the picture's limit, which the bands count towards.
    std::vector<std::pair<const Slip*, int>> shown;
    int rows = 0;
    bool cropped = preview.stopped != StopReason::None;
    for (const Slip& slip : preview.slips) {
        if (!slip.kept)
            continue;
        if (rows >= preview.pictureDots) {
            cropped = true;
            break;
        }
        const int take = std::min(preview.pictureDots - rows, slip.image.height);
        cropped = cropped || take < slip.image.height;
        shown.emplace_back(&slip, take);
        rows += take + kCutBandDots;
    }
    if (shown.empty())
        rows += kBlankSlipDots + kCutBandDots;
    if (cropped)
        rows += kCutBandDots;

    vprinter::Bitmap picture(preview.paperDots, rows);
    int y = 0;
    for (const auto& [slip, take] : shown) {
        vprinter::Bitmap part(slip->image.width, take);
        std::copy_n(slip->image.dots.begin(), part.dots.size(), part.dots.begin());
        vprinter::Overlay(picture, part, 0, y);
        y += take;
        const auto [mark, label] = EndingMark(slip->ending);
        DrawBand(picture, y, mark, TranslateU8(label));
        y += kCutBandDots;
    }
    if (shown.empty()) {
        y += kBlankSlipDots;
        DrawBand(picture, y, Mark::None, TranslateU8("nothing printed"));
        y += kCutBandDots;
    }
    if (cropped)
        DrawBand(picture, y, Mark::Dotted, TranslateU8("the preview stops here"));
    return picture;
}

bool WritePreviewPng(const JobPreview& preview, const std::filesystem::path& file, std::string& error)
{
    return vprinter::WritePng(StackSlips(preview), file, &error);
}

} // namespace quorlin::preview
