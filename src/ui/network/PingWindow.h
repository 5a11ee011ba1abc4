#pragma once

#include "netadmin/StopSignal.h"

#include <QWidget>

#include <cstdint>
#include <thread>

class QPlainTextEdit;

// A continuous ping of the printer: the system's ping runs with the printer's address and its
// output streams into this window until the window is closed, which ends the ping.
class PingWindow : public QWidget {
    Q_OBJECT

public:
    explicit PingWindow(std::uint32_t address, QWidget* parent = nullptr);
    // Ends the ping and waits for it (it ends on its interrupt at once).
    ~PingWindow() override;

    QString output() const;

private:
    void append(const QString& line);

    QPlainTextEdit* m_output = nullptr;
    quorlin::netadmin::StopSignal m_stop;
    std::thread m_ping;
};
