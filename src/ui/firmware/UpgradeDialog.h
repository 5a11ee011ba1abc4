#pragma once

#include "firmware/FirmwareTexts.h"
#include "link/PrinterLink.h"

#include <QDialog>
#include <QPointer>

#include <memory>
#include <optional>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace quorlin::firmware {
struct UpgradeReport;
}
namespace quorlin::ui {
class LinkRunner;
}

// Program upgrade: choose a firmware file (Open firmware or a drop), check it, and carry it to
// the printer over the main window's port kind. The transfer is a job on the link runner; the
// dialog only shows its progress and its final message. Upgrade stays disabled until a file has
// passed the check, and the file is read and checked once more at the press; the bytes checked
// then are the bytes sent.
//
// Stop, Escape and the window's close button during a transfer first ask whether to stop, as a
// printer stopped in the middle has no working firmware until the upgrade is run again; without
// a yes the transfer goes on. A yes to Escape or close stops the transfer and closes the dialog
// once the job has let the port go, without a message box (the status line keeps the message).
// The transfer's progress shows on the dialog's own bar only.
class UpgradeDialog : public QDialog {
    Q_OBJECT

public:
    // `languageIndex` 0 shows the messages and the file dialog in English, any other in Chinese.
    // `portKind` is the main window's port kind (0 LPT, 1 COM, 2 USB, 3 NET).
    UpgradeDialog(int languageIndex, int portKind, QWidget* parent = nullptr);
    // Stops a transfer still running; its end then finds the dialog gone.
    ~UpgradeDialog() override;

    bool transferRunning() const { return m_report != nullptr; }

public slots:
    void reject() override;

signals:
    // A transfer ended and its message has been shown.
    void upgradeFinished();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildControls();
    void onOpen();
    void onUpgrade();
    void onStop();
    // Asks whether to stop the running transfer; true for yes.
    bool confirmStop();
    void onFinished();
    void takeDroppedItems(const QList<QUrl>& urls);
    // Checks the file at `path`; when it passes it becomes the path text and Upgrade is enabled,
    // otherwise the path text is emptied, Upgrade disabled and the message shown.
    void takeFile(const QString& path, const quorlin::firmware::LocalText& notAFileMessage);
    void refuse(const quorlin::firmware::LocalText& message);
    void showMessage(const char* text);
    void setIdle(bool idle);

    quorlin::firmware::MessageLanguage m_language;
    std::optional<quorlin::PortKind> m_port;
    QPlainTextEdit* m_path = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_upgrade = nullptr;
    QPushButton* m_stop = nullptr;
    QProgressBar* m_progress = nullptr;
    // While a transfer runs: its report, the runner that runs it and the progress connection.
    std::shared_ptr<quorlin::firmware::UpgradeReport> m_report;
    QPointer<quorlin::ui::LinkRunner> m_runner;
    QMetaObject::Connection m_progressConnection;
    bool m_closeWhenDone = false;
};
