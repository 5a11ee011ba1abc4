#include "ui/network/PingWindow.h"

#include "console/Translate.h"
#include "link/TcpConnection.h"
#include "netadmin/ChildProcess.h"
#include "ui/common/CommonLook.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <exception>

namespace {

// Lines kept on screen: a ping left running for days must not fill the memory.
constexpr int kMaxLines = 5000;

} // namespace

PingWindow::PingWindow(std::uint32_t address, QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("PingWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    quorlin::ui::ApplyCommonLook(this);
    const std::string dotted = quorlin::FormatIpv4(address);
    setWindowTitle(QString::fromStdString(quorlin::TranslateFormat("Ping %s", dotted.c_str())));
    m_output = new QPlainTextEdit(this);
    m_output->setObjectName(QStringLiteral("output"));
    m_output->setReadOnly(true);
    m_output->setMaximumBlockCount(kMaxLines);
    m_output->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_output);
    resize(560, 320);

    const auto post = [this](const QString& line) {
        QMetaObject::invokeMethod(
            this, [this, line] { append(line); }, Qt::QueuedConnection);
    };
    m_ping = std::thread([this, address, post] {
        try {
            quorlin::netadmin::ChildProcess ping(quorlin::netadmin::PingArguments(address));
            ping.Run([&](std::string_view line) { post(QString::fromLocal8Bit(line.data(), qsizetype(line.size()))); },
                     m_stop);
        } catch (const std::exception& e) {
            post(QString::fromStdString(quorlin::TranslateFormat("Cannot start ping: %s", e.what())));
        }
    });
}

PingWindow::~PingWindow()
{
    m_stop.Request();
    m_ping.join();
}

QString PingWindow::output() const
{
    return m_output->toPlainText();
}

void PingWindow::append(const QString& line)
{
    m_output->appendPlainText(line);
}
