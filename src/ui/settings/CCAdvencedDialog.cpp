#include "ui/settings/CCAdvencedDialog.h"

#include "commands/AdvancedCommands.h"
#include "commands/CodePageLists.h"
#include "commands/CommandSettings.h"
#include "console/ConsoleState.h"
#include "console/Paths.h"
#include "link/PrinterJobs.h"
#include "ui/settings/BluetoothSetting.h"
#include "ui/settings/CBarCodeDialog.h"
#include "ui/settings/CBlackMark.h"
#include "ui/settings/CDIPsetDialog.h"
#include "ui/logos/CDlg1d76.h"
#include "ui/logos/CDlgNvlogo2.h"
#include "ui/logos/CLogoDialog.h"
#include "ui/settings/CNetSetting.h"
#include "ui/settings/CP58DipSetting.h"
#include "ui/settings/CP80DIPSetting.h"
#include "ui/common/CommandSend.h"
#include "ui/common/CommonLook.h"
#include "ui/common/DialogParts.h"
#include "ui/settings/DlgSettingSavePaper.h"
#include "ui/common/InfoBox.h"
#include "ui/main/JobBar.h"
#include "ui/settings/LineUpDialog.h"
#include "ui/common/LinkRunner.h"
#include "ui/common/NumberBox.h"
#include "ui/common/UiText.h"
#include "ui/firmware/UpgradeDialog.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cmd = quorlin::commands;
using quorlin::ui::TranslateQ;

namespace {

// The entry texts of a setting list; `translated` for the lists whose texts are English keys.
template <typename List> QStringList Texts(const List& list, bool translated)
{
    QStringList texts;
    for (const auto& entry : list)
        texts << (translated ? TranslateQ(entry.text) : QString::fromUtf8(entry.text.data(), entry.text.size()));
    return texts;
}

QStringList Plain(std::span<const std::string_view> list)
{
    QStringList texts;
    for (std::string_view entry : list)
        texts << QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size()));
    return texts;
}

QStringList Numbers(int first, int last)
{
    QStringList texts;
    for (int n = first; n <= last; ++n)
        texts << QString::number(n);
    return texts;
}

// A row of controls after a label, kept to the left.
QHBoxLayout* Row(std::initializer_list<QWidget*> controls)
{
    auto* row = new QHBoxLayout;
    for (QWidget* control : controls)
        row->addWidget(control);
    row->addStretch();
    return row;
}

} // namespace

CCAdvencedDialog::CCAdvencedDialog(int portKind, int languageIndex, QWidget* parent)
    : QDialog(parent), m_portKind(portKind), m_languageIndex(languageIndex)
{
    setObjectName(QStringLiteral("CCAdvencedDialog"));
    setWindowTitle(TranslateQ("Advanced"));
    quorlin::ui::ApplyCommonLook(this);
    buildControls();
    connectCommands();
    connectDialogs();
}

QComboBox* CCAdvencedDialog::addList(const char* name, const QStringList& items, int opening)
{
    auto* list = new QComboBox(this);
    list->setObjectName(QString::fromLatin1(name));
    list->addItems(items);
    list->setCurrentIndex(opening);
    list->setMaxVisibleItems(16);
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return list;
}

QPushButton* CCAdvencedDialog::addButton(const char* name, const char* key)
{
    return quorlin::ui::KeyedButton(this, name, key);
}

QLabel* CCAdvencedDialog::addLabel(const char* key)
{
    return new QLabel(TranslateQ(key), this);
}

void CCAdvencedDialog::buildControls()
{
    using Opening = cmd::AdvancedOpening;
    m_delta = addList("delta", Texts(cmd::kDeltaValues, false), Opening::delta);
    m_impactDensity = addList("impactDensity", Texts(cmd::kImpactDensities, true), Opening::impactDensity);
    m_sensitivity =
        addList("sensitivity", Numbers(cmd::kSensitivityMin, cmd::kSensitivityMax), Opening::sensitivity - 1);
    m_secondSensitivity =
        addList("secondSensitivity", Numbers(cmd::kSensitivityMin, cmd::kSensitivityMax), Opening::sensitivity - 1);
    m_barcodeType = addList(
        "barcodeType",
        [] {
            QStringList types;
            for (const cmd::BarcodeTest& t : cmd::kBarcodeTests)
                types << QString::fromUtf8(t.type.data(), static_cast<qsizetype>(t.type.size()));
            return types;
        }(),
        Opening::barcodeType);
    m_barcodeHeight = addList("barcodeHeight", Numbers(cmd::kBarcodeHeightMin, cmd::kBarcodeHeightMax),
                              Opening::barcodeHeight - cmd::kBarcodeHeightMin);
    m_buzzer = addList("buzzer", Texts(cmd::kBuzzerChoices, false), Opening::buzzer);
    m_serialSpeed = addList("serialSpeed", Texts(cmd::kSerialSpeeds, false), Opening::serialSpeed);
    m_cutterAlarm = addList("cutterAlarm", Texts(cmd::kCutterAlarmChoices, false), Opening::cutterAlarm);
    m_inputCodePage = addList("inputCodePage", Plain(cmd::kInputCodePages),
                              cmd::InputCodePagePosition(quorlin::Console().inputCodePage));
    m_printerCodePage = addList("printerCodePage", Plain(cmd::kPrinterCodeTables), Opening::printerCodeTable);
    m_printWidth = addList("printWidth", Texts(cmd::kPrintWidths, false), Opening::printWidth);
    m_lidCloseCut = addList("lidCloseCut", Texts(cmd::kLidCloseCuts, true), Opening::lidCloseCut);
    m_printDensity = addList("printDensity", Numbers(cmd::kPrintDensityMin, cmd::kPrintDensityMax),
                             Opening::printDensity - cmd::kPrintDensityMin);
    m_alarmMode = addList("alarmMode", Texts(cmd::kAlarmModes, true), Opening::alarmMode);
    m_printerLanguage = addList("printerLanguage", Texts(cmd::kPrinterLanguages, true), Opening::printerLanguage);
    m_reprint = addList("reprint", Texts(cmd::kReprintChoices, false), Opening::reprint);
    // The code page entries are long; the open list shows them whole.
    for (QComboBox* list : {m_inputCodePage, m_printerCodePage}) {
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setMinimumContentsLength(32);
        list->view()->setMinimumWidth(list->view()->sizeHintForColumn(0) + 24);
    }

    m_sensH = new QCheckBox(QStringLiteral("SensH"), this);
    m_sensH->setObjectName(QStringLiteral("sensH"));
    m_takePaperTimeout = new QLineEdit(QString::number(cmd::AdvancedOpening::takePaperTimeout), this);
    m_takePaperTimeout->setObjectName(QStringLiteral("takePaperTimeout"));
    m_alarmTimeout = new QLineEdit(QString::number(cmd::AdvancedOpening::alarmTimeout), this);
    m_alarmTimeout->setObjectName(QStringLiteral("alarmTimeout"));
    for (QLineEdit* box : {m_takePaperTimeout, m_alarmTimeout})
        box->setMaximumWidth(70);

    auto* columns = new QHBoxLayout;
    columns->addLayout(buildSettingsColumn());
    columns->addSpacing(16);
    columns->addLayout(buildToolsColumn());
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    if (auto* runner = quorlin::ui::LinkRunner::Current())
        layout->addWidget(new quorlin::ui::JobBar(runner, this)); // a large file takes its time
}

QGridLayout* CCAdvencedDialog::buildSettingsColumn()
{
    auto* grid = new QGridLayout;
    int row = 0;
    const auto add = [&](const char* key, QHBoxLayout* controls) {
        grid->addWidget(addLabel(key), row, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addLayout(controls, row++, 1);
    };
    add("H Parameter Settings:", Row({m_delta, addButton("setDelta", "Set Delta"), addButton("printH", "Print H")}));
    add("P76 Density Settings:", Row({m_impactDensity, addButton("setImpactDensity", "Set")}));
    add("P76 Buzzer Settings:", Row({m_buzzer, addButton("setBuzzer", "Set Buzzer")}));
    add("Code page Settings:",
        Row({m_printerCodePage, addButton("setCodePage", "SetCodePage"), addButton("printCodePage", "PrintCodePage")}));
    add("Barcode Printing test:",
        Row({m_barcodeType, addLabel("Height"), m_barcodeHeight, addButton("printBarcode", "Print BarCode")}));
    add("P80 Black sens:",
        Row({m_sensitivity, m_sensH, m_secondSensitivity, addButton("setSensitivity", "Set Sensitivity")}));
    add("baud rate settings:",
        Row({m_serialSpeed, addButton("setBaudRate", "Set BaudRate"), addLabel("(Only P58 and P76E)")}));
    add("USB MODE Settings:", Row({addButton("usbPrinting", "USB Printing"), addButton("virtualCom", "Virtual COM")}));
    add("USB port settings:", Row({addButton("fixUsb", "Fix USB"), addButton("randomUsb", "Random USB")}));
    add("Cut With Beep", Row({m_cutterAlarm, addButton("setCutWithBeep", "Cut With Beep Set")}));
    add("Width Settings:", Row({m_printWidth, addButton("setWidth", "Set Width")}));
    add("Close lid cut paper:", Row({m_lidCloseCut, addButton("setLidCloseCut", "Set")}));
    add("Density Settings:", Row({m_printDensity, addButton("setDensity", "Set Density")}));
    grid->setRowStretch(row, 1);
    return grid;
}

QGridLayout* CCAdvencedDialog::buildToolsColumn()
{
    auto* grid = new QGridLayout;
    int row = 0;
    const auto add = [&](const char* key, QHBoxLayout* controls) {
        if (key)
            grid->addWidget(addLabel(key), row, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addLayout(controls, row++, 1);
    };
    add("Sound and light alarm:", Row({m_alarmMode}));
    add(nullptr, Row({addLabel("Take paper timeout(s):"), m_takePaperTimeout, addLabel("Alarm timeout(s):"),
                      m_alarmTimeout, addButton("setAlarm", "Set")}));
    add("Language settings:", Row({m_printerLanguage, addButton("setLanguage", "Language Set")}));
    add("Replay settings:", Row({m_reprint, addButton("setReprint", "Replay Set")}));
    add("InputBox Codepage:", Row({m_inputCodePage, addButton("setInputCodePage", "Set")}));
    add("File data send", Row({addButton("fileSend", "Open File send")}));
    // The raster print dialog is reached from here only, by a button the dialog keeps hidden.
    QPushButton* raster = addButton("rasterPrint", "图片打印(1B 2A)");
    raster->hide();
    add("NV Logo Test:", Row({addButton("nvDownload1c70", "NV Download (1c 70)"),
                              addButton("nvDownload1d28", "NV Download (1d 28)"), raster}));
    add("2D Barcode test:", Row({addButton("print2dBarcode", "Print 2D Barcode")}));
    add("DIP Settings:", Row({addButton("setP76Dip", "Set P76 DIP"), addButton("setP58Dip", "Set P58 DIP"),
                              addButton("setP80Dip", "Set P80 DIP")}));
    add("Net Settings:", Row({addButton("setNet", "Set Net"), addButton("setBluetooth", "Set Bluetooth")}));
    add("Black Mark Settings:",
        Row({addButton("set80BlackMark", "Set 80 BlackMark"), addButton("set76BlackMark", "Set 76 BlackMark"),
             addButton("setPaperSaving", "Set Paper saving")}));
    add("Queuing settings:", Row({addButton("queuingSet", "Queuing Set")}));
    add("Program upgrade:", Row({addButton("programUpgrade", "Program upgrade")}));
    grid->setRowStretch(row, 1);
    return grid;
}

void CCAdvencedDialog::connectCommands()
{
    const auto button = [this](const char* name) { return findChild<QPushButton*>(QString::fromLatin1(name)); };
    const auto onClick = [&](const char* name, auto slot) { connect(button(name), &QPushButton::clicked, this, slot); };
    const auto fixed = [this](cmd::Built (*build)()) {
        return [this, build] { quorlin::ui::SendBuilt(this, build()); };
    };
    const auto position = [this](int p, cmd::Built (*build)(int)) {
        return [this, p, build] { quorlin::ui::SendBuilt(this, build(p)); };
    };
    // Delta, the default code table, the sensitivity and the serial speed read every typed entry
    // first: a bad timeout box gets its message, and the command is sent all the same.
    onClick("setDelta", [this] {
        readEntries();
        sendChoice(m_delta, cmd::SetDelta);
    });
    onClick("printH", fixed(cmd::PrintHLine));
    onClick("setImpactDensity", [this] { sendChoice(m_impactDensity, cmd::SetImpactDensity); });
    onClick("setBuzzer", [this] { sendChoice(m_buzzer, cmd::SetBuzzer); });
    onClick("setCodePage", [this] {
        readEntries();
        sendChoice(m_printerCodePage, cmd::SetDefaultCodeTable);
    });
    onClick("printCodePage", fixed(cmd::PrintCodePageSample));
    onClick("printBarcode", &CCAdvencedDialog::onPrintBarcode);
    onClick("setSensitivity", &CCAdvencedDialog::onSetSensitivity);
    onClick("setBaudRate", [this] {
        readEntries();
        sendChoice(m_serialSpeed, cmd::SetSerialSpeed);
    });
    onClick("usbPrinting", position(0, cmd::SetUsbMode));
    onClick("virtualCom", position(1, cmd::SetUsbMode));
    onClick("fixUsb", position(0, cmd::SetUsbPort));
    onClick("randomUsb", position(1, cmd::SetUsbPort));
    onClick("setCutWithBeep", [this] { sendChoice(m_cutterAlarm, cmd::SetCutterAlarm); });
    onClick("setWidth", [this] { sendChoice(m_printWidth, cmd::SetPrintWidth); });
    onClick("setLidCloseCut", [this] { sendChoice(m_lidCloseCut, cmd::SetLidCloseCut); });
    onClick("setDensity", [this] {
        quorlin::ui::SendBuilt(this, cmd::SetPrintDensity(m_printDensity->currentIndex() + cmd::kPrintDensityMin));
    });
    onClick("setAlarm", &CCAdvencedDialog::onSetAlarm);
    onClick("setLanguage", [this] { sendChoice(m_printerLanguage, cmd::SetPrinterLanguage); });
    onClick("setReprint", [this] { sendChoice(m_reprint, cmd::SetReprint); });
    onClick("setInputCodePage", &CCAdvencedDialog::onSetInputCodePage);
    onClick("fileSend", &CCAdvencedDialog::onFileSend);
}

void CCAdvencedDialog::connectDialogs()
{
    const auto opens = [this](const char* name, auto open) {
        connect(findChild<QPushButton*>(QString::fromLatin1(name)), &QPushButton::clicked, this, open);
    };
    opens("setP58Dip", [this] { CP58DipSetting(this).exec(); });
    opens("setP76Dip", [this] { CDIPsetDialog(this).exec(); });
    opens("setP80Dip", [this] { CP80DIPSetting(this).exec(); });
    opens("setPaperSaving", [this] { DlgSettingSavePaper(this).exec(); });
    opens("print2dBarcode", [this] { CBarCodeDialog(this).exec(); });
    opens("setNet", [this] { CNetSetting(this).exec(); });
    opens("setBluetooth", [this] { BluetoothSetting(this).exec(); });
    opens("set80BlackMark", [this] { CBlackMark(cmd::BlackMarkMode::Mode80, this).exec(); });
    opens("set76BlackMark", [this] { CBlackMark(cmd::BlackMarkMode::Mode76, this).exec(); });
    opens("queuingSet", [this] { LineUpDialog(this).exec(); });
    opens("programUpgrade", [this] { UpgradeDialog(m_languageIndex, m_portKind, this).exec(); });
    opens("nvDownload1c70", [this] { CLogoDialog(this).exec(); });
    opens("nvDownload1d28", [this] { CDlgNvlogo2(this).exec(); });
    opens("rasterPrint", [this] { CDlg1d76(this).exec(); });
}

std::optional<std::pair<int, int>> CCAdvencedDialog::readEntries()
{
    // Two bytes carry each timeout: a larger number would reach the printer as another time.
    const std::pair range{cmd::kTimeoutMin, cmd::kTimeoutMax};
    const auto take = quorlin::ui::TakeWholeNumber(this, m_takePaperTimeout, range);
    const auto alarm = take ? quorlin::ui::TakeWholeNumber(this, m_alarmTimeout, range) : std::nullopt;
    if (!alarm)
        return std::nullopt;
    return std::pair{*take, *alarm};
}

void CCAdvencedDialog::sendChoice(QComboBox* list, cmd::Built (*build)(int))
{
    quorlin::ui::SendBuilt(this, build(list->currentIndex()));
}

void CCAdvencedDialog::onSetSensitivity()
{
    readEntries();
    const int first = m_sensitivity->currentIndex() + cmd::kSensitivityMin;
    const std::optional<int> second =
        m_sensH->isChecked() ? std::optional(m_secondSensitivity->currentIndex() + cmd::kSensitivityMin) : std::nullopt;
    quorlin::ui::SendBuilt(this, cmd::SetSensitivity(first, second));
}

void CCAdvencedDialog::onSetAlarm()
{
    const auto timeouts = readEntries();
    if (!timeouts)
        return;
    quorlin::ui::SendBuilt(this, cmd::SetAlarm(m_alarmMode->currentIndex(), timeouts->first, timeouts->second));
}

void CCAdvencedDialog::onPrintBarcode()
{
    quorlin::ui::SendBuilt(this, cmd::PrintBarcodeTest(m_barcodeType->currentIndex(),
                                                       m_barcodeHeight->currentIndex() + cmd::kBarcodeHeightMin));
}

void CCAdvencedDialog::onSetInputCodePage()
{
    const int position = m_inputCodePage->currentIndex();
    if (position < 0) {
        quorlin::ui::InfoBox(this, TranslateQ("Please choose a code page from the list."));
        m_inputCodePage->setFocus();
        return;
    }
    const int codePage = cmd::EntryNumber(cmd::kInputCodePages[static_cast<std::size_t>(position)]);
    if (!cmd::SaveInputCodePage(codePage))
        quorlin::ui::InfoBox(this, TranslateQ("Cannot write the file %1.")
                                       .arg(QString::fromStdString(quorlin::paths::SettingsFile().string())));
}

void CCAdvencedDialog::onFileSend()
{
    const QString path = QFileDialog::getOpenFileName(
        this, TranslateQ("File send"), QString::fromStdString(quorlin::Console().lastChosenFile()),
        QStringLiteral("Bin Files(*.bin);;TXT Files(*.txt)"), nullptr, QFileDialog::ReadOnly);
    if (!path.isEmpty())
        sendFile(path);
}

void CCAdvencedDialog::sendFile(const QString& path)
{
    quorlin::Console().setLastChosenFile(path.toStdString());
    std::string why;
    auto file = quorlin::jobs::OpenFileForSending(path.toStdString(), why);
    if (!file) {
        quorlin::ui::InfoBox(this,
                             TranslateQ("Cannot open the file %1.").arg(path) + "\n" + QString::fromStdString(why));
        return;
    }
    if (auto* runner = quorlin::ui::LinkRunner::Current())
        runner->start(quorlin::jobs::SendFile(std::move(file)));
}
