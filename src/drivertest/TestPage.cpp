#include "drivertest/TestPage.h"

namespace quorlin::drivertest {

const std::array<std::u16string_view, kLineCount>& TestLines()
{
    static constexpr std::array<std::u16string_view, kLineCount> kLines = {
        u"恭喜！", u"如果正确打印该信息，", u"则说明打印机的驱动已经正确安装!", u"驱动测试完成!", u"   ", u"   ",
        u"   ",
    };
    return kLines;
}

int LineTop(std::size_t index, const TextMetrics& metrics)
{
    return static_cast<int>(index) * (metrics.height + metrics.externalLeading);
}

namespace {

bool PrintPage(PageDevice& device, const TextMetrics& metrics)
{
    if (!device.BeginPage())
        return false;
    const auto& lines = TestLines();
    for (std::size_t i = 0; i < lines.size(); ++i)
        device.DrawText(0, LineTop(i, metrics), lines[i]);
    return device.EndPage();
}

} // namespace

bool PrintTestDocument(PageDevice& device, std::string_view name, int pages)
{
    if (pages < 1)
        return false;
    const TextMetrics metrics = device.Metrics();
    if (!device.BeginDocument(name))
        return false;
    bool printed = true;
    for (int page = 0; page < pages && printed; ++page)
        printed = PrintPage(device, metrics);
    // The document is closed even after a failed page, so that the device lets go of the job.
    return device.EndDocument() && printed;
}

} // namespace quorlin::drivertest
