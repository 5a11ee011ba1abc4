#pragma once

#include "console/AutoSender.h"
#include "console/Translate.h"
#include "link/LinkWorker.h"
#include "link/PrinterLink.h"
#include "link/UsbPrinter.h"
#include "ui/common/UiText.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ComposerPanel;
class NetworkGroupPanel;
class PortSelectionPanel;
class QuickCommandsPanel;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QSocketNotifier;
class QTimer;
namespace quorlin::ui {
class JobBar;
class LinkRunner;
} // namespace quorlin::ui

// The main window: it assembles the port selection, the network group, the send composer and the
// quick commands, owns the link runner on which all printer work happens, and shows the status
// line. It loads its settings from Printer.ini when it starts and writes them back when it closes.
// It never waits on a printer: every send is a job on the link worker.
class CTrellanDlg : public QDialog {
    Q_OBJECT

public:
    explicit CTrellanDlg(QWidget* parent = nullptr);
    ~CTrellanDlg() override;

    // The composer's text-file commands with the file already chosen (the menu commands ask for
    // it with a file dialog first).
    bool openTextFile(const QString& path);
    bool saveTextFile(const QString& path);

    int languageIndex() const { return m_language; }
    // The language list the window offers after "English" (tests read it).
    const quorlin::LanguageList& languages() const { return m_languages; }

    quorlin::ui::LinkRunner* runner() const { return m_runner; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Construction, settings and language (CTrellanDlg.cpp)
    void buildControls();
    QLayout* buildBanner();
    void buildMenus();
    void initialise();
    void loadSettings();
    void saveSettings();
    void applyLanguage();
    void retranslate();
    void setStatusArea(const QString& text);
    void updateDate();
    void showAbout();
    void onDriverPrint();
    // Before a printer-setting dialog opens: the link as the window shows it.
    void prepareSettingDialog();
    void onAdvanced();

    // Values and the link (CTrellanDlgLink.cpp)
    // Takes the port row and the network fields into the link configuration the next job uses;
    // false (after the message) when a composer value cannot be taken.
    bool takeValues();
    // The port row, the network fields and the printer class alone (for the setting dialogs).
    void takePortValues();
    void connectLink();
    void registerUsb();
    void disconnectLink();
    void postConfiguration();
    void onPortKindClicked(int kind);
    void onPrinterClassClicked(int printerClass);
    void onParallelChosen(const QString& name);
    void onSerialChosen(const QString& name);
    void onBaudChosen(int baud);
    void onFlowChosen(int entry);
    void onPrinterAddressEdited(const QString& address);
    void onComSettings();
    void restartIdleTimer();
    // Runs `job` on the link worker with the window's port configuration; `done` runs on the
    // window's thread when it has ended.
    bool runJob(quorlin::Job job, std::function<void(const quorlin::LinkResult&)> done = {});
    void onJobStarted();
    void onJobFinished();

    // The network group (CTrellanDlgNet.cpp)
    void connectNetworkGroup();
    void refreshLocalAddress();
    void onRefresh();
    void onConnectTest();
    void onSetAddress();
    void onSetId();
    void onDhcp(bool on);
    void onPing();
    void onAutoSetIp();
    void onNetMonitor();
    void takeMonitorTarget();
    // The monitor and ping windows live beside the main window and end with it.
    void addSatellite(QWidget* window);
    void closeSatellites();

    // Sends (CTrellanDlgSend.cpp)
    void onSend();
    void onAutoSendToggled(bool on);
    void onAutoSendEnded();
    void onTraditional();
    void onFactoryReset();
    void onOpenText();
    void onSaveText();
    void onSaveTextAs();
    void onCloseText();
    void updateFileItems();

    ComposerPanel* m_composer = nullptr;
    NetworkGroupPanel* m_network = nullptr;
    PortSelectionPanel* m_ports = nullptr;
    QuickCommandsPanel* m_quick = nullptr;
    quorlin::ui::LinkRunner* m_runner = nullptr;
    quorlin::ui::JobBar* m_jobBar = nullptr;
    QLabel* m_date = nullptr;
    QCheckBox* m_stamp = nullptr;
    QLineEdit* m_status = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QMenu* m_languageMenu = nullptr;
    QAction* m_saveAction = nullptr;
    QAction* m_closeAction = nullptr;
    QTimer* m_idleTimer = nullptr;
    QTimer* m_dateTimer = nullptr;
    quorlin::ui::KeyedTexts m_texts;

    // The link configuration the window's jobs use: port kind, names, framing, printer address
    // (as last taken from the field) and connection time-out.
    quorlin::PortConfig m_port;
    int m_language = 0;
    quorlin::LanguageList m_languages;
    bool m_fileItemsRenamed = false;
    std::unique_ptr<quorlin::AutoSender> m_autoSender;
    std::unique_ptr<quorlin::UsbMonitor> m_usbMonitor;
    std::unique_ptr<QSocketNotifier> m_usbNotifier; // destroyed before the monitor whose descriptor it watches
    std::vector<QPointer<QWidget>> m_satellites;
    bool m_closed = false;
};
