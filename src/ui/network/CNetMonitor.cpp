#include "ui/network/CNetMonitor.h"

#include "console/ConsoleState.h"
#include "console/Log.h"
#include "console/Paths.h"
#include "link/PrinterLink.h"
#include "link/TcpConnection.h"
#include "ui/common/CommonLook.h"
#include "ui/common/InfoBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace na = quorlin::netadmin;
using quorlin::ui::TranslateQ;

namespace {

constexpr int kLampSize = 24;
constexpr int kColumns = 2;

struct LampPicture {
    na::LampColour colour;
    const char* file;
    QColor fallback;
};
// The pictures by colour; index = position in CNetMonitor::m_pictures.
const LampPicture kPictures[] = {
    {na::LampColour::Red, "Red.bmp", QColor(220, 30, 30)},
    {na::LampColour::Green, "Green.bmp", QColor(40, 190, 60)},
    {na::LampColour::Black, "Black.bmp", QColor(45, 45, 45)},
};

// The lamp picture, or a plain round lamp when the installed one cannot be read.
QPixmap LoadPicture(const LampPicture& picture)
{
    const auto path = quorlin::paths::DataDir() / "Bmp_Led" / picture.file;
    QPixmap pixmap(QString::fromStdString(path.string()));
    if (!pixmap.isNull())
        return pixmap;
    QUORLIN_LOG(spdlog::level::warn, "CNetMonitor", "lamp picture {} cannot be read; drawing one", path.string());
    pixmap = QPixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(picture.fallback);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(2, 2, 28, 28);
    return pixmap;
}

// What another monitor window stores now: a new window shows it until its own worker reads.
std::uint32_t StoredStatusOfOthers(const CNetMonitor* self)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* other = qobject_cast<CNetMonitor*>(w); other && other != self && other->storedStatus() != 0)
            return other->storedStatus();
    return 0;
}

} // namespace

CNetMonitor::CNetMonitor(std::function<QString()> printerAddress)
    : QWidget(nullptr, Qt::Window), m_printerAddress(std::move(printerAddress))
{
    setObjectName(QStringLiteral("CNetMonitor"));
    setAttribute(Qt::WA_DeleteOnClose);
    quorlin::ui::ApplyCommonLook(this);
    for (std::size_t i = 0; i < m_pictures.size(); ++i)
        m_pictures[i] = LoadPicture(kPictures[i]);
    buildControls();
    m_texts.apply();
    setWindowTitle(TranslateQ("Net monitor"));

    // The worker paints and reports from its own thread; the lamps change on the window's thread.
    m_monitor = std::make_unique<na::StatusMonitor>(na::MonitorHooks{
        .lamps =
            [this](const na::Lamps& lamps) {
                QMetaObject::invokeMethod(
                    this, [this, lamps] { paint(lamps); }, Qt::QueuedConnection);
            },
        .status = [](const std::string& text) { quorlin::ShowNotice(text); },
    });
    paint(na::LampsAtOpen(StoredStatusOfOthers(this)));

    connect(m_start, &QPushButton::clicked, this, &CNetMonitor::onStart);
    connect(m_stop, &QPushButton::clicked, this, &CNetMonitor::onStop);
    connect(m_return, &QPushButton::clicked, this, &CNetMonitor::close);
}

CNetMonitor::~CNetMonitor()
{
    // The worker posts to this window: it must be gone before the window is.
    m_monitor.reset();
}

void CNetMonitor::buildControls()
{
    auto* group = m_texts.add(new QGroupBox(QStringLiteral("Net monitor"), this), "Net monitor");
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(8);
    const int rows = static_cast<int>((na::kLampCount + kColumns - 1) / kColumns);
    for (std::size_t i = 0; i < na::kLampCount; ++i) {
        auto* lamp = new QLabel(group);
        lamp->setObjectName(QStringLiteral("lamp%1").arg(i));
        lamp->setFixedSize(kLampSize, kLampSize);
        lamp->setScaledContents(true);
        m_lamps[i] = lamp;
        auto* label = m_texts.add(new QLabel(QString::fromLatin1(na::kLampKeys[i]), group), na::kLampKeys[i]);
        const int row = static_cast<int>(i) % rows;
        const int column = static_cast<int>(i) / rows * 2;
        grid->addWidget(lamp, row, column);
        grid->addWidget(label, row, column + 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    const auto button = [&](const char* name, const char* key) {
        auto* b = m_texts.add(new QPushButton(QString::fromLatin1(key), this), key);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    m_start = button("start", "Start");
    m_stop = button("stop", "Stop");
    m_return = button("return", "Return");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    buttons->addWidget(m_return);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

void CNetMonitor::paint(const na::Lamps& lamps)
{
    for (std::size_t i = 0; i < na::kLampCount; ++i) {
        QLabel* lamp = m_lamps[i];
        lamp->setProperty("colour", QString::fromLatin1(na::ColourWord(lamps[i]).data()));
        const auto* picture = std::find_if(std::begin(kPictures), std::end(kPictures),
                                           [&](const LampPicture& p) { return p.colour == lamps[i]; });
        if (picture == std::end(kPictures))
            lamp->clear(); // not drawn yet
        else
            lamp->setPixmap(m_pictures[static_cast<std::size_t>(picture - std::begin(kPictures))]);
    }
}

void CNetMonitor::onStart()
{
    const bool follows = quorlin::Console().monitorFollowsPrinter;
    const std::string text =
        follows && m_printerAddress ? m_printerAddress().toStdString() : quorlin::Console().monitorAddress();
    const auto address = quorlin::ParseIpv4(text);
    if (!address || *address == 0) {
        quorlin::ui::InfoBox(this, TranslateQ("Please enter an IPv4 address such as 192.168.1.100."));
        return;
    }
    quorlin::Console().setMonitorAddress(text);
    m_monitor->Start(*address, na::kConfigPort);
}

void CNetMonitor::onStop()
{
    m_monitor->Stop();
    paint(na::AllLamps(na::LampColour::Black));
}

void CNetMonitor::closeEvent(QCloseEvent* event)
{
    onStop();
    m_monitor->Join();
    event->accept();
}
