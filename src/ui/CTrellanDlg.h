#pragma once

#include "console/AutoSender.h"
#include "console/Translate.h"
#include "link/UsbPrinter.h"

#include <QDialog>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDropEdit;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QSocketNotifier;
class QTabBar;
class QTimer;
class QWidget;
namespace quorlin::ui {
class IpAddressEdit;
}

// The main window: port kind and printer class, the port row, the network fields, the send
// composer with its three pages, the quick commands and the status area. It loads its settings
// from Printer.ini when it starts and writes them back when it closes.
class CTrellanDlg : public QDialog {
    Q_OBJECT

public:
    explicit CTrellanDlg(QWidget* parent = nullptr);
    ~CTrellanDlg() override;

    // The window's values: what the controls hold, taken by most handlers before they act.
    struct Values {
        int portKind = 3;     // -1 when no port-kind button is chosen
        int printerClass = 2; // -1 when none is chosen
        int usbMode = 0;
        QString text; // composer text, line breaks as CR LF
        bool hex = false;
        QString lptName = QStringLiteral("LPT1");
        QString comName = QStringLiteral("COM1");
        QString localIp, printerIp, newIp, newId;
        int count = 1;
        bool autoSend = false;
        bool numbering = false;
        int period = 500;
        QString dateText = QStringLiteral("2016.12.31-13:13:59");
        bool stamp = false;
    };

    // Copies the controls into the values in the fixed order; a count or period that cannot be
    // taken shows the validation message, focuses that control and returns false.
    bool takeValues();
    void showValues();
    const Values& values() const { return m_values; }

    // The composer's text-file commands with the file already chosen (the menu commands ask
    // for it with a file dialog first).
    bool openTextFile(const QString& path);
    bool saveTextFile(const QString& path);

    int languageIndex() const { return m_language; }

    // The language list the window offers after "English" (tests read it).
    const quorlin::LanguageList& languages() const { return m_languages; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Construction (CTrellanDlg.cpp)
    void buildControls();
    QWidget* buildPortColumn();
    QWidget* buildPortRow();
    QWidget* buildNetworkGroup();
    QWidget* buildComposer();
    QWidget* buildQuickColumn();
    void buildMenus();
    void initialise();
    void loadSettings();
    void saveSettings();
    void enablePortControls();
    void applyLanguage();
    void retranslate();
    void fillSerialList(const QString& stored);
    void setStatusArea(const QString& text);
    void updateDate();

    // Port row and link (CTrellanDlgLink.cpp)
    static quorlin::AutoSendHooks LinkHooks();
    void connectLink();
    void registerUsb();
    void applyPortState(const QString& storedAddress, int baud);
    QString linkPrinterAddress() const;
    int linkBaudRate() const;
    void restartIdleTimer();
    void disconnectLink();
    void onPortKindClicked(int kind);
    void onParallelChosen(int index);
    void onSerialChosen();
    void onBaudChosen(int index);
    void onFlowChosen(int index);
    void refreshHardwareFlow();
    void onComSettings();
    bool send(std::string_view bytes);
    void onIdleTimeout();

    // Composer, automatic sending and quick commands (CTrellanDlgComposer.cpp)
    void onSend();
    void onHexToggled(bool on);
    void onClear();
    void onCountStep(int delta);
    void onPageChanged(int page);
    void onAutoSendToggled(bool on);
    void onOpenDrawer();
    void onCutPaper();
    void onTraditional();
    void onSelfTest();
    void onFactoryReset();
    void onNewText();
    void onOpenText();
    void onSaveText();
    void onSaveTextAs();
    void onCloseText();
    void onSelectAll();
    void onFileDropped(const QString& path);
    void updateFileItems();
    void showAbout();
    std::optional<std::string> composerBytes();
    QString composerText() const;
    void setComposerText(const QString& crlfText);

    Values m_values;
    int m_language = 0;
    quorlin::LanguageList m_languages;
    int m_page = 0;
    std::array<std::pair<QString, bool>, 3> m_pages{};
    std::atomic<std::uint32_t> m_fieldAddress{0}; // printer-address field, read by the link's workers
    bool m_fileItemsRenamed = false;
    quorlin::AutoSender m_autoSender;

    // Controls, named after their role; each keyed control is listed in m_keyed for the language.
    std::vector<std::pair<QWidget*, const char*>> m_keyed;
    QButtonGroup* m_portKind = nullptr;
    QButtonGroup* m_printerClass = nullptr;
    QComboBox* m_lpt = nullptr;
    QComboBox* m_com = nullptr;
    QComboBox* m_baud = nullptr;
    QComboBox* m_flow = nullptr;
    quorlin::ui::IpAddressEdit* m_localIp = nullptr;
    quorlin::ui::IpAddressEdit* m_printerIp = nullptr;
    quorlin::ui::IpAddressEdit* m_newIp = nullptr;
    quorlin::ui::IpAddressEdit* m_newId = nullptr;
    std::vector<QPushButton*> m_networkButtons;
    QLineEdit* m_count = nullptr;
    QCheckBox* m_numbering = nullptr;
    QCheckBox* m_hex = nullptr;
    QCheckBox* m_autoSend = nullptr;
    QLineEdit* m_period = nullptr;
    QCheckBox* m_cutPaper = nullptr;
    QTabBar* m_tabs = nullptr;
    CDropEdit* m_composer = nullptr;
    QPushButton* m_send = nullptr;
    QComboBox* m_languageList = nullptr;
    QLabel* m_date = nullptr;
    QCheckBox* m_stamp = nullptr;
    QLineEdit* m_status = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QMenu* m_languageMenu = nullptr;
    QAction* m_saveAction = nullptr;
    QAction* m_closeAction = nullptr;
    std::vector<std::pair<QAction*, const char*>> m_keyedActions;
    std::vector<std::pair<QMenu*, const char*>> m_keyedMenus;
    QTimer* m_idleTimer = nullptr;
    QTimer* m_dateTimer = nullptr;
    std::unique_ptr<quorlin::UsbMonitor> m_usbMonitor;
    QSocketNotifier* m_usbNotifier = nullptr;
    bool m_closed = false;
};
