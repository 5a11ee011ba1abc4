#include "ui/main/QuickCommandsPanel.h"

#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>

QuickCommandsPanel::QuickCommandsPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("quickCommands"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto add = [&](const char* name, const char* chinese, const char* key, void (QuickCommandsPanel::*signal)()) {
        auto* b = m_texts.add(new QPushButton(QString::fromUtf8(chinese), this), key);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, signal);
        layout->addWidget(b);
        return b;
    };
    auto* send = add("send", "发送", "Print", &QuickCommandsPanel::sendClicked);
    send->setMinimumHeight(34);
    QFont bold = send->font();
    bold.setBold(true);
    send->setFont(bold);
    add("preview", "预览", "Preview", &QuickCommandsPanel::previewClicked);
    add("cut", "切纸", "Cut Paper", &QuickCommandsPanel::cutClicked);
    add("drawer", "开钱箱", "Open cash drawer", &QuickCommandsPanel::drawerClicked);
    add("traditional", "繁体测试", "Traditional", &QuickCommandsPanel::traditionalClicked);
    add("selfTest", "打印自检页", "Print self test page", &QuickCommandsPanel::selfTestClicked);
    add("factoryReset", "恢复出厂设置", "Restore factory", &QuickCommandsPanel::factoryResetClicked);
    add("driverPrint", "驱动打印测试", "Driver Print", &QuickCommandsPanel::driverPrintClicked);
    add("advanced", "高级", "Advanced", &QuickCommandsPanel::advancedClicked);
    layout->addStretch();
    m_language = new QComboBox(this);
    m_language->setObjectName(QStringLiteral("language"));
    layout->addWidget(m_language);
    connect(m_language, &QComboBox::activated, this, &QuickCommandsPanel::languageChosen);
}

QPushButton* QuickCommandsPanel::button(const char* name) const
{
    return findChild<QPushButton*>(QString::fromLatin1(name));
}

void QuickCommandsPanel::retranslate()
{
    m_texts.apply();
}
