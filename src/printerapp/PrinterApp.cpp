#include "printerapp/PrinterApp.h"

#include "commands/AdvancedCommands.h"
#include "imaging/Image.h"
#include "imaging/ScaledGrey.h"
#include "link/PortInventory.h"
#include "link/PrinterLink.h"
#include "link/PrinterStatus.h"
#include "printerapp/DeviceUri.h"
#include "printerapp/NetworkDevices.h"
#include "printerapp/PrinterCondition.h"
#include "printerapp/ReceiptEncoder.h"
#include "printerapp/TestPage.h"

#include <pappl/pappl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace quorlin::printerapp {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using commands::kPrintDensityMax;
using commands::kPrintDensityMin;

constexpr const char* kAppName = "quorlin-printer-app";
constexpr int kResolution = 203;
constexpr auto kAnswerWait = 1000ms;
// How long a status poll's "can print" stands for the job that comes next.
constexpr auto kFreshStatus = 1000ms;
// The longest page taken: 10 m of receipt. A longer one is a fault of the sender, not a receipt.
constexpr unsigned kMaxPageRows = 10 * 1000 * kDotsPerMm;
// The largest JPEG or PNG job: its dots, and its longest side. 32 million dots is a photograph of
// 32 megapixels, far more than the 576 dots of a receipt's width need; a file that claims more is
// refused before it is decoded rather than keeping a small till computer busy.
constexpr std::size_t kMaxImageDots = 32 * 1024 * 1024;
constexpr int kMaxImageSide = 16384;
// How long the device list listens for network printers answering the search: they answer
// within milliseconds; a second covers a busy network and keeps the Add Printer page quick.
constexpr auto kDeviceSearch = 1000ms;
// What the printers take: ESC/POS bytes, passed to them as they are.
constexpr const char* kRawFormat = "application/vnd.escpos";
// The picture formats that PAPPL places on the page itself (through our PictureFilter).
constexpr std::array<const char*, 2> kPictureFormats = {"image/jpeg", "image/png"};
// Bytes gathered before they go to the printer: a few bands, so that the printer gets its data in
// large acknowledged pieces without waiting for the whole page.
constexpr std::size_t kSendChunk = 32 * 1024;

struct PaperDriver {
    const char* name;
    const char* description;
    int paperMm;
    int dots;
    const char* media;   // the roll as clients pick it
    const char* rollMax; // any length of the paper's width
    const char* rollMin;
};

constexpr PaperDriver kPaperDrivers[] = {
    {"receipt_58mm", "Receipt printer, 58 mm paper (384 dots)", 58, 384, "om_receipt-58_58x297mm", "roll_max_58x3000mm",
     "roll_min_58x25mm"},
    {"receipt_80mm", "Receipt printer, 80 mm paper (576 dots)", 80, 576, "om_receipt-80_80x297mm", "roll_max_80x3000mm",
     "roll_min_80x25mm"},
};

pappl_pr_driver_t gDrivers[] = {
    {kPaperDrivers[0].name, kPaperDrivers[0].description, nullptr, nullptr},
    {kPaperDrivers[1].name, kPaperDrivers[1].description, nullptr, nullptr},
};

const PaperDriver* FindDriver(const char* name)
{
    for (const PaperDriver& d : kPaperDrivers)
        if (name && std::strcmp(d.name, name) == 0)
            return &d;
    return nullptr;
}

// ---- Devices: one link for each device address, shared by the jobs and status asks on it ----

struct DeviceSlot {
    explicit DeviceSlot(const PortConfig& config) { link.Configure(config); }
    PrinterLink link;
    // A job lost the printer part-way: what it printed waits for its cut.
    std::atomic<bool> leftoverToCut = false;
    // Held by a job that prints from its file, for as long as it prints: PAPPL 1.3 can start the
    // next job of a printer before the last one has ended (after a job cancelled just as it was
    // about to start), and two jobs must not mix their bytes on one printer.
    std::mutex printing;
    // When PAPPL's status poll last heard that the printer can print (steady clock; 0: not). A
    // client asks for a queue's attributes right before it sends a job, and PAPPL polls the
    // printer for them: the job that follows within kFreshStatus takes that answer instead of
    // asking again, which would hold its first byte back by another ask and the link's pauses.
    std::atomic<std::chrono::steady_clock::rep> polledReady = 0;
};

class DeviceSlots {
public:
    std::shared_ptr<DeviceSlot> For(const std::string& uri)
    {
        const auto config = ParseDeviceUri(uri);
        if (!config)
            return nullptr;
        const std::lock_guard lock(m_mutex);
        auto& slot = m_slots[uri];
        if (!slot)
            slot = std::make_shared<DeviceSlot>(*config);
        return slot;
    }

private:
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<DeviceSlot>> m_slots;
};

DeviceSlots& Slots()
{
    static DeviceSlots slots;
    return slots;
}

std::shared_ptr<DeviceSlot> SlotOf(pappl_printer_t* printer)
{
    const char* uri = papplPrinterGetDeviceURI(printer);
    return uri ? Slots().For(uri) : nullptr;
}

// The data PAPPL keeps for an open device: the slot it writes through.
struct OpenDevice {
    std::shared_ptr<DeviceSlot> slot;
    std::string sendError; // why the last send failed, for the job's message
};

bool ListDevices(pappl_device_cb_t cb, void* data, pappl_deverror_cb_t, void*)
{
    for (const PortEntry& port : ListPorts()) {
        if (port.kind == PortKind::LPT)
            continue;
        std::string info = port.kind == PortKind::USB ? "USB printer " : "Serial port ";
        if (port.usb && !port.usb->product.empty())
            info += port.usb->product + " ";
        info += "(" + port.node.string() + ")";
        if ((cb)(info.c_str(), DeviceUriFor(port).c_str(), "", data))
            return true;
    }
    return false;
}

// Network printers, listed only when network devices are asked for: the search broadcasts.
bool ListNetworkDevices(pappl_device_cb_t cb, void* data, pappl_deverror_cb_t errorCb, void* errorData)
{
    const auto report = [&](const std::string& problem) {
        if (errorCb)
            (errorCb)(problem.c_str(), errorData);
    };
    for (const NetworkDevice& device : SearchNetworkPrinters(kDeviceSearch, report))
        if ((cb)(device.info.c_str(), device.uri.c_str(), "", data))
            return true;
    return false;
}

bool OpenDeviceCallback(pappl_device_t* device, const char* uri, const char*)
{
    auto slot = Slots().For(uri);
    if (!slot) {
        papplDeviceError(device, "Bad device address \"%s\".", uri);
        return false;
    }
    if (const LinkResult opened = slot->link.OpenPort(); !opened) {
        papplDeviceError(device, "Cannot reach the printer at %s: %s", uri, DescribeResult(opened).c_str());
        return false;
    }
    // PAPPL owns the pointer until CloseDeviceCallback takes it back.
    papplDeviceSetData(device, std::make_unique<OpenDevice>(OpenDevice{std::move(slot), {}}).release());
    return true;
}

void CloseDeviceCallback(pappl_device_t* device)
{
    const std::unique_ptr<OpenDevice> open(static_cast<OpenDevice*>(papplDeviceGetData(device)));
    papplDeviceSetData(device, nullptr);
    // Other programs (the test tool among them) may reach the printer between jobs.
    if (open)
        open->slot->link.ClosePorts();
}

ssize_t WriteDeviceCallback(pappl_device_t* device, const void* buffer, size_t bytes)
{
    auto* open = static_cast<OpenDevice*>(papplDeviceGetData(device));
    // A job's bytes are cut into writes anywhere, in the middle of a picture band too: resent on
    // a new connection, a piece would reach a printer that has lost what came before it and print
    // the rest of the band as text.
    const LinkResult sent =
        open->slot->link.SendData(std::span(static_cast<const std::uint8_t*>(buffer), bytes), Resend::Never);
    if (!sent) {
        open->sendError = DescribeResult(sent);
        papplDeviceError(device, "Sending to the printer failed: %s", open->sendError.c_str());
        return -1;
    }
    return static_cast<ssize_t>(bytes);
}

ssize_t ReadDeviceCallback(pappl_device_t* device, void* buffer, size_t bytes)
{
    auto* open = static_cast<OpenDevice*>(papplDeviceGetData(device));
    const LinkResult read = open->slot->link.ReadReply(static_cast<std::uint8_t*>(buffer), bytes, 100ms);
    return read ? static_cast<ssize_t>(read.count) : -1;
}

pappl_preason_t ReasonsOf(const PrinterCondition& c)
{
    pappl_preason_t reasons = PAPPL_PREASON_NONE;
    if (c.mediaEmpty)
        reasons |= PAPPL_PREASON_MEDIA_EMPTY;
    if (c.mediaLow)
        reasons |= PAPPL_PREASON_MEDIA_LOW;
    // PAPPL 1.3 drops every reason from its answers once 'door-open' is among them, so an open
    // cover is told as 'cover-open'.
    if (c.coverOpen)
        reasons |= PAPPL_PREASON_COVER_OPEN;
    if (c.other)
        reasons |= PAPPL_PREASON_OTHER;
    return reasons;
}

constexpr pappl_preason_t kOurReasons = PAPPL_PREASON_MEDIA_EMPTY | PAPPL_PREASON_MEDIA_LOW | PAPPL_PREASON_COVER_OPEN |
                                        PAPPL_PREASON_OTHER | PAPPL_PREASON_OFFLINE;

pappl_preason_t DeviceStatusCallback(pappl_device_t* device)
{
    auto* open = static_cast<OpenDevice*>(papplDeviceGetData(device));
    std::optional<std::uint32_t> status;
    if (!AskStatusOn(open->slot->link, status, kAnswerWait))
        return PAPPL_PREASON_NONE;
    return ReasonsOf(ConditionOf(*status));
}

void RegisterDeviceSchemes()
{
    for (const char* scheme : {"socket", "usblp", "serial"}) {
        const pappl_devtype_t type = std::strcmp(scheme, "socket") == 0  ? PAPPL_DEVTYPE_CUSTOM_NETWORK
                                     : std::strcmp(scheme, "usblp") == 0 ? PAPPL_DEVTYPE_USB
                                                                         : PAPPL_DEVTYPE_CUSTOM_LOCAL;
        // The local ports are listed once, under the USB scheme; network printers under socket.
        const pappl_devlist_cb_t list = type == PAPPL_DEVTYPE_USB              ? ListDevices
                                        : type == PAPPL_DEVTYPE_CUSTOM_NETWORK ? ListNetworkDevices
                                                                               : nullptr;
        papplDeviceAddScheme(scheme, type, list, OpenDeviceCallback, CloseDeviceCallback, ReadDeviceCallback,
                             WriteDeviceCallback, DeviceStatusCallback, nullptr);
    }
}

// ---- Printer state: reasons, the paper roll, the stored density ----

void ApplyCondition(pappl_printer_t* printer, const PrinterCondition& c)
{
    const pappl_preason_t add = ReasonsOf(c);
    papplPrinterSetReasons(printer, add, kOurReasons & ~add);
    pappl_supply_t roll{};
    roll.color = PAPPL_SUPPLY_COLOR_NO_COLOR;
    std::snprintf(roll.description, sizeof roll.description, "Paper roll");
    roll.is_consumed = true;
    roll.level = c.paperLevel;
    roll.type = PAPPL_SUPPLY_TYPE_OTHER;
    papplPrinterSetSupplies(printer, 1, &roll);
}

void MarkUnreachable(pappl_printer_t* printer)
{
    papplPrinterSetReasons(printer, PAPPL_PREASON_OFFLINE, kOurReasons & ~PAPPL_PREASON_OFFLINE);
}

// The density each printer was last sent, kept in the state folder: the value writes the
// printer's memory, so it goes out once when it changes and never with each job.
class DensityRecord {
public:
    void SetFile(fs::path file)
    {
        const std::lock_guard lock(m_mutex);
        m_file = std::move(file);
        std::ifstream in(m_file);
        std::string name;
        int value = 0;
        while (in >> name >> value)
            m_sent[name] = value;
    }

    // Whether `darkness` must be sent to printer `name`; a printer seen for the first time keeps
    // the density it has until its setting is changed.
    bool Changed(const std::string& name, int darkness)
    {
        const std::lock_guard lock(m_mutex);
        auto [it, inserted] = m_sent.try_emplace(name, darkness);
        if (inserted)
            Save();
        return !inserted && it->second != darkness;
    }

    void Sent(const std::string& name, int darkness)
    {
        const std::lock_guard lock(m_mutex);
        m_sent[name] = darkness;
        Save();
    }

private:
    void Save() const
    {
        if (m_file.empty())
            return;
        std::ofstream out(m_file, std::ios::trunc);
        for (const auto& [name, value] : m_sent)
            out << name << ' ' << value << '\n';
    }

    std::mutex m_mutex;
    fs::path m_file;
    std::map<std::string, int> m_sent;
};

DensityRecord& Densities()
{
    static DensityRecord record;
    return record;
}

// printer-darkness-configured 0 to 100 as the printer's density 1 to 8.
int DensityOf(int darkness)
{
    return kPrintDensityMin + (std::clamp(darkness, 0, 100) * (kPrintDensityMax - kPrintDensityMin) + 50) / 100;
}

void SendDensityIfChanged(pappl_printer_t* printer, DeviceSlot& slot)
{
    pappl_pr_driver_data_t data;
    papplPrinterGetDriverData(printer, &data);
    const std::string name = papplPrinterGetName(printer);
    if (!Densities().Changed(name, data.darkness_configured))
        return;
    const commands::Built built = commands::SetPrintDensity(DensityOf(data.darkness_configured));
    bool sent = built.ok();
    for (const commands::Block& block : built.blocks())
        sent = sent && slot.link.SendData(block.bytes).ok();
    if (sent) {
        Densities().Sent(name, data.darkness_configured);
        papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO, "Print density %d stored in the printer.",
                        DensityOf(data.darkness_configured));
    } else {
        papplLogPrinter(printer, PAPPL_LOGLEVEL_WARN, "The print density could not be sent; it is tried again.");
    }
}

// Asks the printer and shows what it said. Empty when it cannot be reached or does not answer.
std::optional<PrinterCondition> AskPrinter(pappl_printer_t* printer, DeviceSlot& slot, LinkResult& result)
{
    std::optional<std::uint32_t> status;
    result = AskStatusOn(slot.link, status, kAnswerWait);
    if (!result) {
        // A printer that takes data but never answers (some serial printers) is not unreachable.
        if (result.status != LinkStatus::TimedOut || result.error != 0)
            MarkUnreachable(printer);
        return std::nullopt;
    }
    const PrinterCondition condition = ConditionOf(*status);
    ApplyCondition(printer, condition);
    return condition;
}

bool StatusCallback(pappl_printer_t* printer)
{
    auto slot = SlotOf(printer);
    if (!slot)
        return false;
    LinkResult result;
    const auto condition = AskPrinter(printer, *slot, result);
    const bool answered = condition.has_value();
    slot->polledReady = answered && condition->ready ? std::chrono::steady_clock::now().time_since_epoch().count() : 0;
    if (answered)
        SendDensityIfChanged(printer, *slot);
    slot->link.ClosePorts();
    return answered;
}

// Before a job and each of its pages: waits while the printer cannot print (paper out, cover
// open), so that the job comes out whole once it can. False when the job was cancelled meanwhile
// or the printer cannot be reached.
bool WaitUntilReady(pappl_job_t* job, pappl_printer_t* printer, DeviceSlot& slot)
{
    for (bool waited = false;; waited = true) {
        LinkResult result;
        const auto condition = AskPrinter(printer, slot, result);
        if (!condition && (result.status != LinkStatus::TimedOut || result.error != 0)) {
            papplJobSetMessage(job, "The printer cannot be reached: %s", DescribeResult(result).c_str());
            return false;
        }
        if (!condition || condition->ready) {
            if (waited)
                papplJobSetReasons(job, PAPPL_JREASON_NONE, PAPPL_JREASON_PRINTER_STOPPED);
            return true;
        }
        papplJobSetMessage(job, "Waiting for the printer: %s", condition->words.c_str());
        papplJobSetReasons(job, PAPPL_JREASON_PRINTER_STOPPED, PAPPL_JREASON_NONE);
        for (int i = 0; i < 20; ++i) {
            if (papplJobIsCanceled(job))
                return false;
            std::this_thread::sleep_for(100ms);
        }
    }
}

// ---- Jobs ----

const char* VendorOption(const pappl_pr_options_t* options, const char* name)
{
    return cupsGetOption(name, options->num_vendor, options->vendor);
}

bool Is(const char* value, const char* expected)
{
    return value && std::strcmp(value, expected) == 0;
}

Finishing FinishingOf(const pappl_pr_options_t* options)
{
    Finishing f;
    const char* cut = VendorOption(options, "cut-when");
    f.cut = Is(cut, "after-page") ? CutWhen::AfterPage : Is(cut, "never") ? CutWhen::Never : CutWhen::AfterJob;
    // IPP "finishings" trim asks for a cut after every page.
    if (options->finishings & PAPPL_FINISHINGS_TRIM)
        f.cut = CutWhen::AfterPage;
    f.partialCut = Is(VendorOption(options, "cut-type"), "partial");
    if (const char* feed = VendorOption(options, "cut-feed"))
        f.feedBeforeCutMm = std::atoi(feed);
    const char* drawer = VendorOption(options, "drawer-when");
    f.drawer = Is(drawer, "before-job")  ? DrawerWhen::Before
               : Is(drawer, "after-job") ? DrawerWhen::After
                                         : DrawerWhen::Never;
    f.drawerPin = Is(VendorOption(options, "drawer-pin"), "pin-5") ? 5 : 2;
    return f;
}

Reduction ReductionOf(const pappl_pr_options_t* options)
{
    if (options->print_quality == IPP_QUALITY_DRAFT)
        return Reduction::Ordered;
    if (options->print_quality == IPP_QUALITY_HIGH)
        return Reduction::Diffusion;
    const char* chosen = VendorOption(options, "grey-reduction");
    return Is(chosen, "error-diffusion") ? Reduction::Diffusion
           : Is(chosen, "ordered")       ? Reduction::Ordered
                                         : Reduction::Adaptive;
}

// The job each printer is printing (PAPPL prints one job at a time on a printer).
struct PrintingJob {
    ReceiptEncoder encoder;
    unsigned lineBytes = 0;     // of each line of the current page
    unsigned expectedLines = 0; // the current page's height
    unsigned lines = 0;         // lines of it received
    bool failed = false;        // the document is damaged
    bool sendFailed = false;    // the printer stopped taking data
};

// The jobs under way, each with its own encoder. Keyed by job, not by printer: PAPPL 1.3 can
// start a job while another of the same printer is still printing (after a job cancelled just as
// it was about to start), and the two must not share one encoder.
class PrintingJobs {
public:
    ReceiptEncoder& Start(pappl_job_t* job, int paperDots, Finishing finishing, Reduction reduction)
    {
        const std::lock_guard lock(m_mutex);
        auto& printing = m_jobs[job];
        printing = std::make_unique<PrintingJob>(PrintingJob{ReceiptEncoder(paperDots, finishing, reduction)});
        return printing->encoder;
    }
    PrintingJob* Of(pappl_job_t* job)
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_jobs.find(job);
        return it == m_jobs.end() ? nullptr : it->second.get();
    }
    void Forget(pappl_job_t* job)
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.erase(job);
    }

private:
    std::mutex m_mutex;
    std::map<pappl_job_t*, std::unique_ptr<PrintingJob>> m_jobs;
};

PrintingJobs& Printing()
{
    static PrintingJobs jobs;
    return jobs;
}

bool Send(pappl_job_t* job, pappl_device_t* device, ReceiptEncoder& encoder, std::size_t atLeast)
{
    if (encoder.PendingOutput() < atLeast || encoder.PendingOutput() == 0)
        return true;
    const std::string bytes = encoder.TakeOutput();
    if (papplDeviceWrite(device, bytes.data(), bytes.size()) < 0) {
        const auto* open = static_cast<OpenDevice*>(papplDeviceGetData(device));
        papplJobSetMessage(job, "Sending to the printer failed: %s",
                           open && !open->sendError.empty() ? open->sendError.c_str() : "no connection");
        return false;
    }
    return true;
}

// Send for a job under way. Once a send has failed nothing more goes out: PAPPL goes on handing
// over the lines of a page whose line could not be sent, and what a reconnected printer got after
// a lost connection would come out as a piece of the middle of the receipt.
bool SendPending(pappl_job_t* job, pappl_device_t* device, PrintingJob& printing, std::size_t atLeast)
{
    if (printing.sendFailed) {
        printing.encoder.TakeOutput();
        return false;
    }
    if (Send(job, device, printing.encoder, atLeast))
        return true;
    printing.sendFailed = true;
    papplJobSetReasons(job, PAPPL_JREASON_ABORTED_BY_SYSTEM, PAPPL_JREASON_NONE);
    return false;
}

int PaperDotsOf(pappl_printer_t* printer)
{
    const PaperDriver* driver = FindDriver(papplPrinterGetDriverName(printer));
    return driver ? driver->dots : 576;
}

// A JPEG or PNG job's picture, decoded by our decoders straight to the grey levels of the paper's
// width, so that memory follows the receipt rather than the file; a picture above the size limit
// is refused before any dot is decoded.
class JobPictureSink : public imaging::ScaledGreySink {
public:
    using ScaledGreySink::ScaledGreySink;
    bool begin(int width, int height) override
    {
        tooLarge = width > kMaxImageSide || height > kMaxImageSide ||
                   std::uint64_t(width) * std::uint64_t(height) > kMaxImageDots;
        return !tooLarge && ScaledGreySink::begin(width, height);
    }
    bool tooLarge = false;
};

// Our filter for JPEG and PNG jobs, in place of PAPPL's: PAPPL's opens the job's file without
// checking that the job is still there, and a job cancelled just as it was about to start has
// lost its file: its filter then took the whole server down. PAPPL places the grey picture on
// the page and hands its lines to the raster callbacks like any other page.
bool PictureFilter(pappl_job_t* job, pappl_device_t* device, void*)
{
    pappl_printer_t* printer = papplJobGetPrinter(job);
    const char* file = papplJobGetFilename(job);
    if (papplJobIsCanceled(job) || !file)
        return true;
    auto slot = SlotOf(printer);
    if (!slot)
        return false;
    const std::lock_guard turn(slot->printing);
    const auto bytes = imaging::ReadFileBytes(file);
    JobPictureSink sink(PaperDotsOf(printer));
    if (!bytes || !imaging::DecodeRows(*bytes, sink)) {
        if (sink.tooLarge) {
            papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, PAPPL_JREASON_NONE);
            papplJobSetMessage(job, "The picture is larger than %d dots a side or %zu megapixels; job aborted.",
                               kMaxImageSide, kMaxImageDots >> 20);
        } else {
            papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
            papplJobSetMessage(job, "The picture cannot be read; job aborted.");
        }
        return false;
    }
    const imaging::GreyImage picture = sink.take();
    papplJobSetImpressions(job, 1);
    pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, false);
    const bool printed =
        papplJobFilterImage(job, device, options, picture.dots.data(), picture.width, picture.height, 1, 0, false);
    papplJobDeletePrintOptions(options);
    return printed;
}

bool StartJobCallback(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device)
{
    pappl_printer_t* printer = papplJobGetPrinter(job);
    auto slot = SlotOf(printer);
    if (!slot)
        return false;
    // A poll's answer serves one job at most; the pages after the first ask for themselves.
    const std::chrono::steady_clock::duration sincePoll(std::chrono::steady_clock::now().time_since_epoch().count() -
                                                        slot->polledReady.exchange(0));
    if (sincePoll >= kFreshStatus && !WaitUntilReady(job, printer, *slot))
        return false;
    ReceiptEncoder& encoder = Printing().Start(job, PaperDotsOf(printer), FinishingOf(options), ReductionOf(options));
    encoder.StartJob(slot->leftoverToCut.exchange(false));
    return Send(job, device, encoder, 0);
}

// PAPPL streams PWG raster to the driver as the client sent it, but keeps its own page header
// when the client's page is one bit a dot and its own is not: the lines are then the client's
// one-bit lines under PAPPL's grey header. Such a header is exactly the one PAPPL makes for the
// job, which a client's own page header never is (it carries the client's own fields).
bool ClientLinesAreOneBit(pappl_job_t* job, const pappl_pr_options_t* options)
{
    if (options->header.cupsBitsPerPixel != 8 || std::strcmp(papplJobGetFormat(job), "image/pwg-raster") != 0)
        return false;
    pappl_pr_options_t* own =
        papplJobCreatePrintOptions(job, static_cast<unsigned>(papplJobGetImpressions(job)), false);
    const bool same = own && std::memcmp(&own->header, &options->header, sizeof own->header) == 0;
    papplJobDeletePrintOptions(own);
    return same;
}

bool StartPageCallback(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned page)
{
    pappl_printer_t* printer = papplJobGetPrinter(job);
    PrintingJob* printing = Printing().Of(job);
    if (!printing)
        return false;
    ReceiptEncoder& encoder = printing->encoder;
    const auto& header = options->header;
    if (header.cupsHeight > kMaxPageRows) {
        papplJobSetMessage(job, "Page %u is %u lines long, more than the %u lines of 10 m of receipt.", page,
                           header.cupsHeight, kMaxPageRows);
        return false;
    }
    LineFormat format = LineFormat::OneBit;
    unsigned lineBytes = (header.cupsWidth + 7) / 8;
    if (header.cupsBitsPerPixel == 8 && !ClientLinesAreOneBit(job, options)) {
        format = header.cupsColorSpace == CUPS_CSPACE_K ? LineFormat::Black8 : LineFormat::Grey;
        lineBytes = header.cupsBytesPerLine;
    } else if (header.cupsBitsPerPixel != 1 && header.cupsBitsPerPixel != 8) {
        papplJobSetMessage(job, "Unsupported raster: %u bits a dot.", header.cupsBitsPerPixel);
        return false;
    }
    // A page after the first waits for paper like the job did.
    if (page > 1) {
        if (!SendPending(job, device, *printing, 0))
            return false;
        papplDeviceFlush(device);
        if (auto slot = SlotOf(printer); !slot || !WaitUntilReady(job, printer, *slot))
            return false;
    }
    printing->lineBytes = lineBytes;
    printing->expectedLines = header.cupsHeight;
    printing->lines = 0;
    // PAPPL draws JPEG and PNG jobs itself, centred on the length of the page.
    const std::string_view document = papplJobGetFormat(job);
    const bool picture =
        std::any_of(kPictureFormats.begin(), kPictureFormats.end(), [&](const char* f) { return document == f; });
    encoder.StartPage(static_cast<int>(header.cupsWidth), format, picture);
    return true;
}

bool WriteLineCallback(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t* device, unsigned,
                       const unsigned char* line)
{
    PrintingJob* printing = Printing().Of(job);
    // PAPPL takes no notice of a line that failed, so the lines after a failed send are dropped.
    if (!printing || printing->sendFailed)
        return false;
    printing->encoder.Line(std::span(line, printing->lineBytes));
    ++printing->lines;
    return SendPending(job, device, *printing, kSendChunk);
}

bool EndPageCallback(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t* device, unsigned)
{
    PrintingJob* printing = Printing().Of(job);
    if (!printing)
        return false;
    printing->encoder.EndPage();
    // PAPPL ends a page whose data stopped early as if it were whole.
    if (!printing->sendFailed && printing->lines < printing->expectedLines) {
        papplJobSetMessage(job, "The page ended after %u of its %u lines.", printing->lines, printing->expectedLines);
        papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
        printing->failed = true;
    }
    return SendPending(job, device, *printing, 0) && !printing->failed;
}

bool EndJobCallback(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t* device)
{
    pappl_printer_t* printer = papplJobGetPrinter(job);
    PrintingJob* printing = Printing().Of(job);
    bool ok = printing != nullptr;
    if (printing) {
        if (printing->failed || printing->sendFailed)
            printing->encoder.AbandonJob();
        else
            printing->encoder.EndJob();
        ok = SendPending(job, device, *printing, 0) && !printing->failed;
        if (auto slot = SlotOf(printer); slot && printing->sendFailed)
            slot->leftoverToCut = true;
    }
    papplDeviceFlush(device);
    Printing().Forget(job);
    return ok;
}

// Raw jobs: the sender's own printer bytes, passed on unchanged.
bool PrintFileCallback(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t* device)
{
    pappl_printer_t* printer = papplJobGetPrinter(job);
    auto slot = SlotOf(printer);
    const char* file = papplJobGetFilename(job);
    // A job cancelled just as it was about to start comes here without its file.
    if (papplJobIsCanceled(job) || !file)
        return true;
    if (!slot)
        return false;
    const std::lock_guard turn(slot->printing);
    if (!WaitUntilReady(job, printer, *slot))
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        papplJobSetMessage(job, "The job's file cannot be read.");
        return false;
    }
    std::string buffer(kSendChunk, '\0');
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got > 0 && papplDeviceWrite(device, buffer.data(), got) < 0) {
            papplJobSetMessage(job, "Sending to the printer failed.");
            return false;
        }
        if (papplJobIsCanceled(job))
            return false;
    }
    papplDeviceFlush(device);
    return true;
}

// The state folder of the running server, for the test page file.
fs::path& StateDir()
{
    static fs::path dir;
    return dir;
}

const char* TestPageCallback(pappl_printer_t* printer, char* buffer, size_t size)
{
    pappl_pr_driver_data_t data;
    papplPrinterGetDriverData(printer, &data);
    TestPageInfo info;
    info.printerName = papplPrinterGetName(printer);
    info.driver = papplPrinterGetDriverName(printer);
    info.device = papplPrinterGetDeviceURI(printer);
    info.paperDots = PaperDotsOf(printer);
    const fs::path file = StateDir() / ("testpage-" + std::to_string(papplPrinterGetID(printer)) + ".escpos");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << TestPageBytes(info, "https://localhost/ipp/print/" + info.printerName);
    if (!out)
        return nullptr;
    std::snprintf(buffer, size, "%s", file.c_str());
    return buffer;
}

void IdentifyCallback(pappl_printer_t* printer, pappl_identify_actions_t, const char* message)
{
    auto slot = SlotOf(printer);
    if (!slot)
        return;
    const std::string slip = IdentifySlipBytes(papplPrinterGetName(printer), message ? message : "");
    if (!slot->link.SendData(slip))
        papplLogPrinter(printer, PAPPL_LOGLEVEL_WARN, "Identify: the printer cannot be reached.");
    slot->link.ClosePorts();
}

// ---- Drivers ----

void AddKeywords(ipp_t* attrs, const char* name, std::initializer_list<const char*> values, const char* chosen)
{
    const std::vector<const char*> list(values);
    ippAddStrings(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, (std::string(name) + "-supported").c_str(),
                  static_cast<int>(list.size()), nullptr, list.data());
    ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, (std::string(name) + "-default").c_str(), nullptr, chosen);
}

bool DriverCallback(pappl_system_t*, const char* driverName, const char* deviceUri, const char*,
                    pappl_pr_driver_data_t* data, ipp_t** attrs, void*)
{
    const PaperDriver* driver = FindDriver(driverName);
    if (!driver || !ParseDeviceUri(deviceUri ? deviceUri : ""))
        return false;

    data->printfile_cb = PrintFileCallback;
    data->rstartjob_cb = StartJobCallback;
    data->rstartpage_cb = StartPageCallback;
    data->rwriteline_cb = WriteLineCallback;
    data->rendpage_cb = EndPageCallback;
    data->rendjob_cb = EndJobCallback;
    data->status_cb = StatusCallback;
    data->testpage_cb = TestPageCallback;
    data->identify_cb = IdentifyCallback;

    data->format = kRawFormat;
    std::snprintf(data->make_and_model, sizeof data->make_and_model, "Quorlin %s", driver->description);
    data->ppm = 10;
    data->kind = PAPPL_KIND_RECEIPT | PAPPL_KIND_ROLL;
    data->has_supplies = true;
    data->color_supported = PAPPL_COLOR_MODE_AUTO | PAPPL_COLOR_MODE_MONOCHROME;
    data->color_default = PAPPL_COLOR_MODE_MONOCHROME;
    data->content_default = PAPPL_CONTENT_AUTO;
    data->orient_default = IPP_ORIENT_PORTRAIT;
    data->quality_default = IPP_QUALITY_NORMAL;
    data->scaling_default = PAPPL_SCALING_AUTO;
    data->raster_types = PAPPL_PWG_RASTER_TYPE_BLACK_1 | PAPPL_PWG_RASTER_TYPE_SGRAY_8;
    data->duplex = PAPPL_DUPLEX_NONE;
    data->sides_supported = PAPPL_SIDES_ONE_SIDED;
    data->sides_default = PAPPL_SIDES_ONE_SIDED;
    data->finishings = PAPPL_FINISHINGS_TRIM;
    data->num_resolution = 1;
    data->x_resolution[0] = data->y_resolution[0] = kResolution;
    data->x_default = data->y_default = kResolution;
    data->borderless = false;
    // The print head is narrower than the paper: the margins are what it cannot reach.
    const int printableMm100 = driver->dots * 2540 / kResolution;
    data->left_right = (driver->paperMm * 100 - printableMm100) / 2;
    data->bottom_top = 0;

    data->num_media = 3;
    data->media[0] = driver->rollMax;
    data->media[1] = driver->rollMin;
    data->media[2] = driver->media;
    data->num_source = 1;
    data->source[0] = "main-roll";
    data->num_type = 1;
    data->type[0] = "continuous";
    data->tracking_supported = PAPPL_MEDIA_TRACKING_CONTINUOUS;
    pappl_media_col_t& media = data->media_default;
    media = {};
    std::snprintf(media.size_name, sizeof media.size_name, "%s", driver->media);
    media.size_width = driver->paperMm * 100;
    media.size_length = 29700;
    media.left_margin = media.right_margin = data->left_right;
    media.top_margin = media.bottom_margin = data->bottom_top;
    std::snprintf(media.source, sizeof media.source, "main-roll");
    std::snprintf(media.type, sizeof media.type, "continuous");
    media.tracking = PAPPL_MEDIA_TRACKING_CONTINUOUS;
    data->media_ready[0] = media;

    data->darkness_supported = kPrintDensityMax - kPrintDensityMin + 1;
    data->darkness_configured = 50;
    data->identify_supported = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
    data->identify_default = PAPPL_IDENTIFY_ACTIONS_DISPLAY;

    static const char* const vendor[] = {"cut-when",    "cut-type",   "cut-feed",
                                         "drawer-when", "drawer-pin", "grey-reduction"};
    data->num_vendor = static_cast<int>(std::size(vendor));
    std::copy(std::begin(vendor), std::end(vendor), data->vendor);

    *attrs = ippNew();
    AddKeywords(*attrs, "cut-when", {"after-page", "after-job", "never"}, "after-job");
    AddKeywords(*attrs, "cut-type", {"full", "partial"}, "full");
    ippAddRange(*attrs, IPP_TAG_PRINTER, "cut-feed-supported", 0, 31);
    ippAddInteger(*attrs, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "cut-feed-default", 3);
    AddKeywords(*attrs, "drawer-when", {"never", "before-job", "after-job"}, "never");
    AddKeywords(*attrs, "drawer-pin", {"pin-2", "pin-5"}, "pin-2");
    AddKeywords(*attrs, "grey-reduction", {"adaptive", "error-diffusion", "ordered"}, "adaptive");
    // What IPP Everywhere clients ask of every printer: one rendering intent (there is no colour
    // to render), no back side, and the page overrides, which a receipt printer honours by
    // printing every page as sent.
    AddKeywords(*attrs, "print-rendering-intent", {"auto"}, "auto");
    ippAddString(*attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "pwg-raster-document-sheet-back", nullptr, "normal");
    ippAddBoolean(*attrs, IPP_TAG_PRINTER, "preferred-attributes-supported", 0);
    static const char* const overrides[] = {"document-number", "pages"};
    ippAddStrings(*attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "overrides-supported", 2, nullptr, overrides);
    return true;
}

// USB printers found at start or plugged in get the 80 mm driver unless their ID names 58 mm paper.
const char* AutoAddCallback(const char*, const char* deviceUri, const char* deviceId, void*)
{
    if (!deviceUri || std::strncmp(deviceUri, "usblp://", 8) != 0)
        return nullptr;
    return deviceId && std::strstr(deviceId, "58") ? kPaperDrivers[0].name : kPaperDrivers[1].name;
}

// Files sent as application/octet-stream that PAPPL does not recognise are the sender's own
// printer bytes.
const char* DetectFormat(const unsigned char*, size_t, void*)
{
    return kRawFormat;
}

// ---- The server ----

fs::path DefaultStateDir()
{
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
        return fs::path(state) / kAppName;
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local/state" / kAppName;
    return fs::temp_directory_path() / (std::string(kAppName) + "-" + std::to_string(getuid()));
}

pappl_loglevel_t LogLevelOf(const char* value)
{
    if (Is(value, "debug"))
        return PAPPL_LOGLEVEL_DEBUG;
    if (Is(value, "info"))
        return PAPPL_LOGLEVEL_INFO;
    if (Is(value, "error"))
        return PAPPL_LOGLEVEL_ERROR;
    return PAPPL_LOGLEVEL_WARN;
}

std::string& StateFile()
{
    static std::string file;
    return file;
}

bool SaveState(pappl_system_t* system, void*)
{
    return papplSystemSaveState(system, StateFile().c_str());
}

pappl_system_t* SystemCallback(int numOptions, cups_option_t* options, void*)
{
    const char* dirOption = cupsGetOption("state-directory", numOptions, options);
    StateDir() = dirOption ? fs::path(dirOption) : DefaultStateDir();
    std::error_code error;
    fs::create_directories(StateDir() / "spool", error);
    if (error) {
        std::fprintf(stderr, "%s: cannot make the state folder %s: %s\n", kAppName, StateDir().c_str(),
                     error.message().c_str());
        return nullptr;
    }
    StateFile() = (StateDir() / "state").string();
    Densities().SetFile(StateDir() / "density-sent");

    int port = 0;
    if (const char* value = cupsGetOption("server-port", numOptions, options))
        port = std::atoi(value);
    const char* logFile = cupsGetOption("log-file", numOptions, options);
    const char* listenOption = cupsGetOption("listen-hostname", numOptions, options);
    const std::string listen = listenOption ? listenOption : "localhost";
    pappl_soptions_t soptions = PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE | PAPPL_SOPTIONS_WEB_LOG |
                                PAPPL_SOPTIONS_WEB_SECURITY;
    if (const char* value = cupsGetOption("server-options", numOptions, options)) {
        const std::string list = std::string(",") + value + ",";
        if (list.find(",no-tls,") != std::string::npos)
            soptions |= PAPPL_SOPTIONS_NO_TLS;
        if (list.find(",web-remote,") != std::string::npos)
            soptions |= PAPPL_SOPTIONS_WEB_REMOTE;
        if (list.find(",no-web-interface,") != std::string::npos)
            soptions &= ~static_cast<pappl_soptions_t>(PAPPL_SOPTIONS_WEB_INTERFACE);
    }
    // TLS guards traffic that crosses a network. On this computer alone there is none to guard,
    // and PAPPL gives local clients plain ipp:// addresses only, so it is offered once the server
    // listens beyond localhost.
    if (listen == "localhost" || listen.rfind("127.", 0) == 0)
        soptions |= PAPPL_SOPTIONS_NO_TLS;
    pappl_system_t* system =
        papplSystemCreate(soptions, kAppName, port, "_print,_universal", (StateDir() / "spool").c_str(),
                          logFile ? logFile : "-", LogLevelOf(cupsGetOption("log-level", numOptions, options)),
                          cupsGetOption("auth-service", numOptions, options), false);
    if (!system)
        return nullptr;
    if (const char* group = cupsGetOption("admin-group", numOptions, options))
        papplSystemSetAdminGroup(system, group);
    papplSystemAddListeners(system, listen.c_str());
    papplSystemSetPrinterDrivers(system, static_cast<int>(std::size(gDrivers)), gDrivers, AutoAddCallback, nullptr,
                                 DriverCallback, nullptr);
    papplSystemSetMIMECallback(system, DetectFormat, nullptr);
    for (const char* picture : kPictureFormats)
        papplSystemAddMIMEFilter(system, picture, kRawFormat, PictureFilter, nullptr);
    papplSystemSetFooterHTML(system, "Quorlin receipt printers");
    papplSystemLoadState(system, StateFile().c_str());
    papplSystemSetSaveCallback(system, SaveState, nullptr);
    return system;
}

} // namespace

int RunPrinterApp(int argc, char* argv[])
{
    StartSockets();
    RegisterDeviceSchemes();
    return papplMainloop(argc, argv, QUORLIN_VERSION, nullptr, static_cast<int>(std::size(gDrivers)), gDrivers,
                         AutoAddCallback, DriverCallback, nullptr, nullptr, SystemCallback, nullptr, nullptr);
}

} // namespace quorlin::printerapp
