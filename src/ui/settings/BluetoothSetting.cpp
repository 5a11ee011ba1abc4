#include "ui/settings/BluetoothSetting.h"

#include "commands/CommandSettings.h"
#include "console/ConsoleState.h"
#include "ui/common/CommandSend.h"
#include "ui/common/CommonLook.h"
#include "ui/common/DialogParts.h"
#include "ui/common/UiText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cmd = quorlin::commands;
using quorlin::ui::KeyedButton;
using quorlin::ui::Named;
using quorlin::ui::TranslateQ;

BluetoothSetting::BluetoothSetting(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BluetoothSetting"));
    setWindowTitle(TranslateQ("Bluetooth Settings"));
    quorlin::ui::ApplyCommonLook(this);
    const cmd::BluetoothSettings stored = cmd::LoadBluetoothSettings();

    auto* box = new QGroupBox(TranslateQ("Settings"), this);
    m_name = Named(new QLineEdit(QString::fromStdString(stored.name), box), "name");
    m_pin = Named(new QLineEdit(QString::fromStdString(stored.pin), box), "pin");
    m_pin->setEchoMode(QLineEdit::Password);
    auto* showPin = Named(new QCheckBox(TranslateQ("Show"), box), "showPin");
    m_userCommand = Named(new QPlainTextEdit(box), "userCommand");
    m_userCommand->setMaximumHeight(80);
    m_sendName = Named(new QCheckBox(box), "sendName");
    m_sendPin = Named(new QCheckBox(box), "sendPin");
    m_sendUserCommand = Named(new QCheckBox(box), "sendUserCommand");
    m_sendName->setChecked(true);
    m_sendPin->setChecked(true);

    auto* grid = new QGridLayout(box);
    grid->addWidget(m_sendName, 0, 0);
    grid->addWidget(new QLabel(TranslateQ("BT NAME:"), box), 0, 1);
    grid->addWidget(m_name, 0, 2, 1, 2);
    grid->addWidget(m_sendPin, 1, 0);
    grid->addWidget(new QLabel(TranslateQ("BT PINKEY:"), box), 1, 1);
    grid->addWidget(m_pin, 1, 2);
    grid->addWidget(showPin, 1, 3);
    grid->addWidget(m_sendUserCommand, 2, 0, Qt::AlignTop);
    grid->addWidget(new QLabel(TranslateQ("BT USER COMMAND:"), box), 2, 1, Qt::AlignTop);
    grid->addWidget(m_userCommand, 2, 2, 1, 2);

    auto* set = Named(new QPushButton(TranslateQ("SET"), this), "set");
    set->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(set);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(buttons);

    connect(set, &QPushButton::clicked, this, &BluetoothSetting::onSet);
    connect(showPin, &QCheckBox::toggled, this,
            [this](bool show) { m_pin->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password); });
}

void BluetoothSetting::onSet()
{
    cmd::BluetoothSettings bt;
    bt.name = m_name->text().toStdString();
    bt.pin = m_pin->text().toStdString();
    // Lines typed in the box end in CR LF, as the module reads its commands.
    bt.userCommand = m_userCommand->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString();
    bt.sendName = m_sendName->isChecked();
    bt.sendPin = m_sendPin->isChecked();
    bt.sendUserCommand = m_sendUserCommand->isChecked();
    quorlin::ui::SendBuilt(this, cmd::SetBluetooth(bt, quorlin::Console().inputCodePage));
}
