#include "link/PrinterJobs.h"

#include "console/QuickCommands.h"
#include "console/Translate.h"
#include "link/PrinterLink.h"

namespace quorlin::jobs {
namespace {

SendProgress ProgressOf(JobControl& control)
{
    return [&control](std::uint64_t done, std::uint64_t total) {
        control.Progress(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total));
    };
}

} // namespace

Job OpenDrawer()
{
    return [](JobControl&) {
        const LinkResult sent = SendData(kDrawerKick);
        SetStatusText(TranslateU8(sent ? "Open the cash box success" : "Failed to open the cash box"));
        return sent;
    };
}

Job SendFixed(std::string_view bytes)
{
    return [bytes](JobControl&) { return SendData(bytes); };
}

Job SendFile(std::shared_ptr<FileSource> file)
{
    return [file = std::move(file)](JobControl& control) {
        file->Rewind();
        return Link().SendData(*file, ProgressOf(control));
    };
}

Job PrintTraditionalSample(std::shared_ptr<FileSource> sample)
{
    return [sample = std::move(sample)](JobControl& control) {
        sample->Rewind();
        const LinkResult sent = Link().SendData(*sample, ProgressOf(control));
        if (control.Stopped())
            return sent;
        const LinkResult cut = SendData(kCutPaper);
        return sent ? cut : sent;
    };
}

Job SendRepetitions(Repetition plan, std::shared_ptr<FileSource> file)
{
    return [plan = std::move(plan), file = std::move(file)](JobControl& control) {
        LinkResult outcome = LinkResult::Success();
        const auto keep = [&](const LinkResult& sent) {
            if (!sent && outcome)
                outcome = sent;
        };
        // Progress counts the bytes of the blocks: the number lines and stamps are small.
        const auto blockSize = static_cast<std::int64_t>(file ? file->Size() : plan.block.size());
        const std::int64_t total = blockSize * plan.count;
        std::int64_t done = 0;
        const SendProgress progress = [&](std::uint64_t sent, std::uint64_t) {
            control.Progress(done + static_cast<std::int64_t>(sent), total);
        };
        MemorySource memory(std::span(reinterpret_cast<const std::uint8_t*>(plan.block.data()), plan.block.size()));
        ByteSource& block = file ? static_cast<ByteSource&>(*file) : memory;
        RunRepetitions(
            plan, [&](std::string_view bytes) { keep(SendData(bytes)); },
            [&] {
                ShowStatus();
                done += blockSize;
                control.Progress(done, total);
                return !control.Stopped();
            },
            [&] {
                block.Rewind();
                keep(Link().SendData(block, progress));
            });
        return outcome;
    };
}

std::shared_ptr<FileSource> OpenFileForSending(const std::filesystem::path& path, std::string& why)
{
    auto file = std::make_shared<FileSource>(path);
    if (file->valid())
        return file;
    why = file->why();
    return nullptr;
}

} // namespace quorlin::jobs
