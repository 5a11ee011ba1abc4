#pragma once

#include "netadmin/StatusMonitor.h"
#include "ui/common/UiText.h"

#include <QPixmap>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;

// The network status monitor: a window of its own beside the main window (each press of the
// main window's button opens another) with ten status lamps that a worker keeps up to date from
// the printer's configuration port 4000 while it is started. Its status lines go to the main
// window's status area as passing notices.
class CNetMonitor : public QWidget {
    Q_OBJECT

public:
    // `printerAddress` reads the main window's printer address, which the monitor watches while
    // it follows the printer (the port settings' "默认" box); otherwise it watches the monitor
    // address of the port settings.
    explicit CNetMonitor(std::function<QString()> printerAddress);
    // Stops the worker and waits for it; waits and connection attempts end at once.
    ~CNetMonitor() override;

    // The last status its printer gave while it is connected, else 0.
    std::uint32_t storedStatus() const { return m_monitor->StoredStatus(); }
    bool monitoring() const { return m_monitor->Running(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void onStart();
    void onStop();
    void paint(const quorlin::netadmin::Lamps& lamps);

    std::function<QString()> m_printerAddress;
    quorlin::ui::KeyedTexts m_texts;
    std::array<QLabel*, quorlin::netadmin::kLampCount> m_lamps{};
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_return = nullptr;
    // Red, green and black, loaded when the window opens.
    std::array<QPixmap, 3> m_pictures;
    std::unique_ptr<quorlin::netadmin::StatusMonitor> m_monitor;
};
