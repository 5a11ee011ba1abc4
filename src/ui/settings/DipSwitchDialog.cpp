#include "ui/settings/DipSwitchDialog.h"

#include "commands/CommandSettings.h"
#include "ui/common/CommandSend.h"
#include "ui/common/CommonLook.h"
#include "ui/common/UiText.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace cmd = quorlin::commands;
using quorlin::ui::TranslateQ;

namespace {

QString Text(std::string_view text, bool translated)
{
    return translated ? TranslateQ(text) : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Name(std::string_view name)
{
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// The characters-per-line texts are the printer's own numbers, never translated.
constexpr std::string_view kUntranslatedP80Group = "chars-per-line";
constexpr int kGroupColumns = 2;

} // namespace

DipSwitchDialog::DipSwitchDialog(cmd::DipFamily family, Texts texts, QWidget* parent)
    : QDialog(parent), m_family(family)
{
    setWindowTitle(Text(texts.caption, texts.translateCaption));
    quorlin::ui::ApplyCommonLook(this);
    auto* grid = new QGridLayout;
    buildGroups(grid, texts.translateRadios);
    buildExtra(grid, static_cast<int>(m_groups.size() + kGroupColumns - 1) / kGroupColumns);

    auto* set = new QPushButton(TranslateQ("SET"), this);
    set->setObjectName(QStringLiteral("set"));
    set->setDefault(true);
    connect(set, &QPushButton::clicked, this, &DipSwitchDialog::onSet);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(set);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    m_choices = cmd::DipChoicesFromStored(family, cmd::LoadDipSwitchByte(family));
    showChoices();
}

void DipSwitchDialog::buildGroups(QGridLayout* grid, bool translateRadios)
{
    const auto groups = cmd::DipGroups(m_family);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const cmd::DipGroup& g = groups[i];
        auto* box = new QGroupBox(TranslateQ(g.title), this);
        box->setObjectName(Name(g.name));
        const bool translated =
            translateRadios && !(m_family == cmd::DipFamily::P80 && g.name == kUntranslatedP80Group);
        auto* buttons = new QButtonGroup(box);
        auto* row = new QHBoxLayout(box);
        int choice = 0;
        for (std::string_view text : {g.first, g.second}) {
            auto* radio = new QRadioButton(Text(text, translated), box);
            radio->setObjectName(Name(g.name) + QString::number(choice));
            buttons->addButton(radio, choice++);
            row->addWidget(radio);
        }
        connect(buttons, &QButtonGroup::idClicked, this, [this, i](int id) { onGroupClicked(i, id); });
        m_groups.push_back(buttons);
        grid->addWidget(box, static_cast<int>(i) / kGroupColumns, static_cast<int>(i) % kGroupColumns);
    }
}

void DipSwitchDialog::buildExtra(QGridLayout* grid, int row)
{
    const auto extras = cmd::DipExtraChoices(m_family);
    if (m_family == cmd::DipFamily::P80) {
        auto* box = new QGroupBox(TranslateQ("Serial baudrate"), this);
        m_speed = new QComboBox(box);
        m_speed->setObjectName(QStringLiteral("speed"));
        for (const cmd::DipBitsChoice& c : extras)
            m_speed->addItem(Name(c.text));
        auto* line = new QHBoxLayout(box);
        line->addWidget(m_speed);
        line->addStretch();
        connect(m_speed, &QComboBox::activated, this, &DipSwitchDialog::onExtraChosen);
        grid->addWidget(box, row, 0, 1, kGroupColumns);
    } else if (m_family == cmd::DipFamily::P76E) {
        auto* box = new QGroupBox(TranslateQ("Characters per line"), this);
        box->setObjectName(QStringLiteral("charsPerLine"));
        m_charsPerLine = new QButtonGroup(box);
        auto* buttons = new QGridLayout(box);
        for (std::size_t i = 0; i < extras.size(); ++i) {
            auto* radio = new QRadioButton(Name(extras[i].text), box);
            radio->setObjectName(QStringLiteral("charsPerLine") + QString::number(i));
            m_charsPerLine->addButton(radio, static_cast<int>(i));
            buttons->addWidget(radio, static_cast<int>(i) / 2, static_cast<int>(i) % 2);
        }
        connect(m_charsPerLine, &QButtonGroup::idClicked, this, &DipSwitchDialog::onExtraChosen);
        grid->addWidget(box, row, 0, 1, kGroupColumns);
    }
}

void DipSwitchDialog::showChoices()
{
    for (std::size_t i = 0; i < m_groups.size(); ++i)
        m_groups[i]->button(m_choices.groups[i])->setChecked(true);
    if (m_speed)
        m_speed->setCurrentIndex(m_choices.extra);
    if (m_charsPerLine)
        m_charsPerLine->button(m_choices.extra)->setChecked(true);
}

void DipSwitchDialog::onGroupClicked(std::size_t group, int choice)
{
    m_choices.groups[group] = choice;
    if (m_family == cmd::DipFamily::P76E) {
        // The paper width shares bit 6 with the characters per line: show the matching choice.
        m_choices = cmd::DipTieCharsPerLine(m_choices, false);
        showChoices();
    }
}

void DipSwitchDialog::onExtraChosen(int position)
{
    m_choices.extra = position;
    if (m_family == cmd::DipFamily::P76E) {
        m_choices = cmd::DipTieCharsPerLine(m_choices, true);
        showChoices();
    }
}

void DipSwitchDialog::onSet()
{
    // The byte is kept once the printer has it: the next opening shows what the printer holds.
    quorlin::ui::SendBuilt(this, cmd::SetDipSwitches(m_family, m_choices), {},
                           [family = m_family, switchByte = cmd::DipByte(m_family, m_choices)] {
                               return cmd::Kept{cmd::SaveDipSwitchByte(family, switchByte)};
                           });
}
