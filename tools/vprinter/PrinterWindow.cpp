#include "PrinterWindow.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace quorlin::vprinter {

namespace {

QImage ToImage(const Bitmap& b)
{
    QImage image(std::max(b.width, 1), std::max(b.height, 1), QImage::Format_Grayscale8);
    image.fill(Qt::white);
    for (int y = 0; y < b.height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < b.width; ++x)
            row[x] = b.Get(x, y) ? 0 : 255;
    }
    return image;
}

// Status flags as the JSON state names them, with the control command's name for each.
const std::pair<const char*, const char*> kFlags[] = {
    {"paperOut", "paper-out"},
    {"paperNearEnd", "paper-near-end"},
    {"coverOpen", "cover-open"},
    {"drawerOpen", "drawer-open"},
    {"offline", "offline"},
    {"feedButton", "feed-button"},
    {"recoverableError", "recoverable-error"},
    {"unrecoverableError", "unrecoverable-error"},
    {"cutterError", "cutter-error"},
};

} // namespace

PrinterWindow::PrinterWindow(VirtualPrinter& printer, QWidget* parent) : QMainWindow(parent), m_printer(printer)
{
    setWindowTitle(tr("Virtual receipt printer"));
    auto* splitter = new QSplitter(this);
    m_paperScroll = new QScrollArea(splitter);
    m_paper = new QLabel;
    m_paper->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_paperScroll->setWidget(m_paper);
    m_paperScroll->setWidgetResizable(true);
    m_paperScroll->setMinimumWidth(620);

    auto* tabs = new QTabWidget(splitter);
    auto* lampPage = new QWidget;
    auto* grid = new QGridLayout(lampPage);
    int row = 0;
    for (const auto& [key, command] : kFlags) {
        auto* lamp = new QLabel;
        lamp->setFixedSize(18, 18);
        auto* box = new QCheckBox(QString::fromLatin1(command));
        connect(box, &QCheckBox::toggled, this, [this, command = QString::fromLatin1(command)](bool on) {
            m_printer.Control(("status " + command + (on ? " on" : " off")).toStdString());
        });
        grid->addWidget(lamp, row, 0);
        grid->addWidget(box, row, 1);
        m_lamps.emplace_back(QString::fromLatin1(key), lamp);
        m_switches.emplace_back(QString::fromLatin1(key), box);
        ++row;
    }
    grid->setRowStretch(row, 1);
    tabs->addTab(lampPage, tr("Lamps"));

    m_settings = new QPlainTextEdit;
    m_settings->setReadOnly(true);
    m_settings->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    tabs->addTab(m_settings, tr("Stored settings"));

    auto* logoScroll = new QScrollArea;
    m_logos = new QLabel;
    m_logos->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    logoScroll->setWidget(m_logos);
    logoScroll->setWidgetResizable(true);
    tabs->addTab(logoScroll, tr("NV logos"));

    m_events = new QPlainTextEdit;
    m_events->setReadOnly(true);
    m_events->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    tabs->addTab(m_events, tr("Events"));

    setCentralWidget(splitter);
    resize(1100, 800);

    m_printer.SetChangeListener([this] { m_dirty = true; });
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &PrinterWindow::Refresh);
    timer->start(250);
    Refresh();
}

PrinterWindow::~PrinterWindow()
{
    m_printer.SetChangeListener(nullptr);
}

void PrinterWindow::Refresh()
{
    if (!m_dirty.exchange(false))
        return;
    ShowPaper();
    ShowLogos();
    ShowState();
}

void PrinterWindow::ShowPaper()
{
    // The roll: finished receipts with a cut line between them, then the paper still in the
    // printer, newest at the bottom.
    std::vector<QImage> parts;
    for (const auto& r : m_printer.Receipts())
        parts.push_back(ToImage(r.image));
    const Bitmap current = m_printer.CurrentPaper();
    if (current.height > 0)
        parts.push_back(ToImage(current));
    int height = 0, width = 0;
    for (const auto& p : parts) {
        height += p.height() + 12;
        width = std::max(width, p.width());
    }
    QImage roll(std::max(width, 1) + 16, std::max(height, 1), QImage::Format_RGB32);
    roll.fill(QColor(250, 250, 245));
    QPainter painter(&roll);
    int y = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        painter.drawImage(8, y, parts[i]);
        y += parts[i].height() + 6;
        if (i + 1 < parts.size() || current.height == 0) {
            painter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
            painter.drawLine(0, y, roll.width(), y);
        }
        y += 6;
    }
    painter.end();
    m_paper->setPixmap(QPixmap::fromImage(roll));
    QTimer::singleShot(0, this, [this] {
        m_paperScroll->verticalScrollBar()->setValue(m_paperScroll->verticalScrollBar()->maximum());
    });
}

void PrinterWindow::ShowLogos()
{
    const auto logos = m_printer.Logos();
    int height = 0, width = 0;
    for (const auto& l : logos) {
        height += l.height + 24;
        width = std::max(width, l.width);
    }
    QImage sheet(std::max(width, 200) + 16, std::max(height, 24), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int y = 0;
    for (std::size_t i = 0; i < logos.size(); ++i) {
        painter.drawText(8, y + 16, tr("Logo %1 (%2 x %3 dots)").arg(i + 1).arg(logos[i].width).arg(logos[i].height));
        painter.drawImage(8, y + 20, ToImage(logos[i]));
        y += logos[i].height + 24;
    }
    if (logos.empty())
        painter.drawText(8, 16, tr("No NV logos stored"));
    painter.end();
    m_logos->setPixmap(QPixmap::fromImage(sheet));
}

void PrinterWindow::ShowState()
{
    const auto state = m_printer.State();
    auto stored = state["stored"];
    // The window is for looking over someone's shoulder: the WiFi password shows as its length.
    if (auto& password = stored["wifi"]["password"]; password.is_string())
        password = std::string(password.get<std::string>().size(), '*');
    m_settings->setPlainText(
        QString::fromStdString(stored.dump(2, ' ', false, nlohmann::json::error_handler_t::replace)));
    const auto& status = state["status"];
    for (const auto& [key, lamp] : m_lamps) {
        const bool on = status.value(key.toStdString(), false);
        lamp->setStyleSheet(QStringLiteral("border-radius: 9px; background: %1;").arg(on ? "#d03030" : "#30b040"));
    }
    for (const auto& [key, box] : m_switches) {
        const QSignalBlocker block(box);
        box->setChecked(status.value(key.toStdString(), false));
    }
    QString events;
    for (const auto& e : m_printer.Events())
        events += QString::fromStdString(e.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) + '\n';
    m_events->setPlainText(events);
    m_events->verticalScrollBar()->setValue(m_events->verticalScrollBar()->maximum());
}

} // namespace quorlin::vprinter
