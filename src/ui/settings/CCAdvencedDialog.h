#pragma once

#include "commands/CommandResult.h"

#include <QDialog>
#include <QString>

#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The Advanced dialog: the printer's stored settings, one button per command, each turning the
// choice of its list into a setting block for the printer; the code page and barcode tests; a
// file sent as it is; the input code page of the composer; and the buttons that open the
// dialogs of the other printer settings. It reads nothing back from the printer. Every send is a
// job on the window's link runner.
class CCAdvencedDialog : public QDialog {
    Q_OBJECT

public:
    // `portKind` is the index of the main window's port-kind buttons; `languageIndex` its
    // interface language (both for the dialogs opened from here).
    CCAdvencedDialog(int portKind, int languageIndex, QWidget* parent = nullptr);

    int portKind() const { return m_portKind; }
    int languageIndex() const { return m_languageIndex; }

    // File send with the file already chosen (the button asks for it first): the whole file in
    // one block, read piece by piece.
    void sendFile(const QString& path);

private:
    void buildControls();
    QGridLayout* buildSettingsColumn();
    QGridLayout* buildToolsColumn();
    QComboBox* addList(const char* name, const QStringList& items, int opening);
    QPushButton* addButton(const char* name, const char* key);
    QLabel* addLabel(const char* key);
    void connectCommands();
    void connectDialogs();

    // Reads the typed entries as the setting commands do: the two timeouts, or nullopt after the
    // validation message when a box holds no whole number of seconds from 0 to 65535.
    std::optional<std::pair<int, int>> readEntries();
    // Sends the block `build` makes of the chosen entry of `list`.
    void sendChoice(QComboBox* list, quorlin::commands::Built (*build)(int));
    void onSetSensitivity();
    void onSetAlarm();
    void onPrintBarcode();
    void onSetInputCodePage();
    void onFileSend();

    int m_portKind = 0;
    int m_languageIndex = 0;
    QComboBox* m_delta = nullptr;
    QComboBox* m_impactDensity = nullptr;
    QComboBox* m_sensitivity = nullptr;
    QComboBox* m_secondSensitivity = nullptr;
    QComboBox* m_barcodeType = nullptr;
    QComboBox* m_barcodeHeight = nullptr;
    QComboBox* m_buzzer = nullptr;
    QComboBox* m_serialSpeed = nullptr;
    QComboBox* m_cutterAlarm = nullptr;
    QComboBox* m_inputCodePage = nullptr;
    QComboBox* m_printerCodePage = nullptr;
    QComboBox* m_printWidth = nullptr;
    QComboBox* m_lidCloseCut = nullptr;
    QComboBox* m_printDensity = nullptr;
    QComboBox* m_alarmMode = nullptr;
    QComboBox* m_printerLanguage = nullptr;
    QComboBox* m_reprint = nullptr;
    QCheckBox* m_sensH = nullptr;
    QLineEdit* m_takePaperTimeout = nullptr;
    QLineEdit* m_alarmTimeout = nullptr;
};
