#include "ui/settings/CBlackMark.h"

#include "commands/CommandSettings.h"
#include "console/ConsoleState.h"
#include "ui/common/CommandSend.h"
#include "ui/common/CommonLook.h"
#include "ui/common/DialogParts.h"
#include "ui/common/NumberBox.h"
#include "ui/common/UiText.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace cmd = quorlin::commands;
using quorlin::ui::KeyedButton;
using quorlin::ui::Named;
using quorlin::ui::TranslateQ;

namespace {

constexpr cmd::SendReport kOpenReport{"Open Black Mark successful!", "Open Black Mark failed!"};
constexpr cmd::SendReport kCloseReport{"Close Black Mark successful!", "Close Black Mark failed!"};
constexpr cmd::SendReport kSetReport{"Set successful!", "Set failed!"};

QLineEdit* Box(QWidget* parent, const char* name)
{
    auto* box = Named(new QLineEdit(parent), name);
    box->setMaximumWidth(80);
    return box;
}

} // namespace

CBlackMark::CBlackMark(cmd::BlackMarkMode mode, QWidget* parent)
    : QDialog(parent), m_mode(mode), m_values(cmd::LoadBlackMarkValues())
{
    setObjectName(QStringLiteral("CBlackMark"));
    setWindowTitle(TranslateQ("BlaceMarkSet"));
    quorlin::ui::ApplyCommonLook(this);
    buildControls();
    showValues();
}

void CBlackMark::buildControls()
{
    const bool impact = m_mode == cmd::BlackMarkMode::Mode76;
    m_cutOffset = Box(this, "cutOffset");
    m_maxLength = Box(this, "maxLength");
    m_printToCut = Box(this, "printToCut");
    m_maxWidth = Box(this, "maxWidth");
    QPushButton* setLength = KeyedButton(this, "setMaxLength", "Please enter the notes long(from mark to mark)");
    QPushButton* setWidth = KeyedButton(this, "setMaxWidth", "Set The Black Mark Maximum Width");
    QPushButton* setCut = KeyedButton(this, "setCutPosition", "Cut tear position to the black mark position");
    QPushButton* setStart =
        KeyedButton(this, "setPrintStart",
                    impact ? "Print position to the black mark position" : "Print position to cut tear position");
    auto* grid = new QGridLayout;
    int row = 0;
    for (auto [button, box] : {std::pair{setLength, m_maxLength}, std::pair{setWidth, m_maxWidth},
                               std::pair{setCut, m_cutOffset}, std::pair{setStart, m_printToCut}}) {
        grid->addWidget(button, row, 0);
        grid->addWidget(box, row, 1);
        grid->addWidget(new QLabel(QStringLiteral("mm"), this), row++, 2);
    }
    m_feedDirection = new QRadioButton(TranslateQ("Feed direction"), this);
    m_feedDirection->setObjectName(QStringLiteral("feedDirection"));
    m_backDirection = new QRadioButton(TranslateQ("Back paper direction"), this);
    m_backDirection->setObjectName(QStringLiteral("backDirection"));
    auto* direction = new QButtonGroup(this);
    direction->addButton(m_feedDirection, 0);
    direction->addButton(m_backDirection, 1);
    m_feedDirection->setChecked(true);
    grid->addWidget(m_feedDirection, row, 0);
    grid->addWidget(m_backDirection, row++, 1, 1, 2);

    QPushButton* ticket = KeyedButton(this, "printTicket", "Print a ticket Test");
    QPushButton* toStart = KeyedButton(this, "feedToPrintStart", "Feed to next start print position");
    QPushButton* toCut = KeyedButton(this, "feedToCut", "Feed to next cutting position");
    QPushButton* open = KeyedButton(this, "openBlackMark", "Open Black Mark");
    QPushButton* close = KeyedButton(this, "closeBlackMark", "Close Black Mark");
    auto* tests = new QHBoxLayout;
    for (QPushButton* b : {ticket, toStart, toCut})
        tests->addWidget(b);
    auto* mode = new QHBoxLayout;
    mode->addStretch();
    mode->addWidget(open);
    mode->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(tests);
    layout->addLayout(mode);

    using V = cmd::BlackMarkValues;
    connect(setLength, &QPushButton::clicked, this,
            [this] { runSetting(cmd::SaveBlackMarkMaxLength, &V::maxLength, cmd::SetBlackMarkMaxLength, kSetReport); });
    connect(setWidth, &QPushButton::clicked, this,
            [this] { runSetting(cmd::SaveBlackMarkMaxWidth, &V::maxWidth, cmd::SetBlackMarkMaxWidth, kSetReport); });
    connect(setCut, &QPushButton::clicked, this, [this] {
        runSetting(cmd::SaveBlackMarkCutOffset, &V::cutOffset, [this](const V& v) {
            return cmd::SetBlackMarkCutPosition(v, m_mode, quorlin::Console().printerClass);
        });
    });
    connect(setStart, &QPushButton::clicked, this, [this] {
        runSetting(cmd::SaveBlackMarkPrintToCut, &V::printToCut, [this](const V& v) {
            return cmd::SetBlackMarkPrintStart(v, m_mode, quorlin::Console().printerClass);
        });
    });
    // The test prints use the values as last read, not what the boxes hold now.
    connect(ticket, &QPushButton::clicked, this,
            [this] { quorlin::ui::SendBuilt(this, cmd::BlackMarkTicketTest(m_values)); });
    connect(toStart, &QPushButton::clicked, this,
            [this] { quorlin::ui::SendBuilt(this, cmd::BlackMarkFeedToPrintStartTest(m_values)); });
    connect(toCut, &QPushButton::clicked, this,
            [this] { quorlin::ui::SendBuilt(this, cmd::BlackMarkFeedToCutTest(m_values)); });
    connect(open, &QPushButton::clicked, this,
            [this] { quorlin::ui::SendBuilt(this, cmd::OpenBlackMark(), kOpenReport); });
    connect(close, &QPushButton::clicked, this,
            [this] { quorlin::ui::SendBuilt(this, cmd::CloseBlackMark(), kCloseReport); });

    // The impact printer has no mark width, ticket length or feed commands; its values still count.
    if (impact)
        for (QWidget* w : std::initializer_list<QWidget*>{setWidth, m_feedDirection, m_backDirection, setLength,
                                                          toStart, toCut, m_maxWidth, m_maxLength})
            w->setEnabled(false);
}

void CBlackMark::showValues()
{
    m_cutOffset->setText(QString::number(m_values.cutOffset));
    m_maxLength->setText(QString::number(m_values.maxLength));
    m_printToCut->setText(QString::number(m_values.printToCut));
    m_maxWidth->setText(QString::number(m_values.maxWidth));
}

std::optional<cmd::BlackMarkValues> CBlackMark::readBoxes()
{
    const auto range = [](const cmd::BlackMarkLimit& l) { return std::pair{l.min, l.max}; };
    const auto cut = quorlin::ui::TakeWholeNumber(this, m_cutOffset, range(cmd::kCutOffsetLimit));
    const auto length =
        cut ? quorlin::ui::TakeWholeNumber(this, m_maxLength, range(cmd::kMaxLengthLimit)) : std::nullopt;
    const auto start = length ? quorlin::ui::TakeWholeNumber(this, m_printToCut) : std::nullopt;
    const auto width =
        start ? quorlin::ui::TakeWholeNumber(this, m_maxWidth, range(cmd::kMaxWidthLimit)) : std::nullopt;
    if (!width)
        return std::nullopt;
    return cmd::BlackMarkValues{*cut, *length, *start, m_backDirection->isChecked() ? 1 : 0, *width};
}

void CBlackMark::runSetting(bool (*remember)(int), int cmd::BlackMarkValues::*value,
                            const std::function<cmd::Built(const cmd::BlackMarkValues&)>& build, cmd::SendReport report)
{
    const auto read = readBoxes();
    if (!read)
        return;
    m_values = *read;
    // Kept once the printer has it, so that the 76-mode distances are computed from its value.
    quorlin::ui::SendBuilt(this, build(m_values), report,
                           [remember, kept = m_values.*value] { return cmd::Kept{remember(kept)}; });
}
