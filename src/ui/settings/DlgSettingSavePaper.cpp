#include "ui/settings/DlgSettingSavePaper.h"

#include "commands/PaperSaving.h"
#include "ui/common/CommandSend.h"
#include "ui/common/CommonLook.h"
#include "ui/common/UiText.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace cmd = quorlin::commands;
using quorlin::ui::TranslateQ;

DlgSettingSavePaper::DlgSettingSavePaper(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgSettingSavePaper"));
    setWindowTitle(TranslateQ("Paper saving function setting"));
    quorlin::ui::ApplyCommonLook(this);
    auto* layout = new QVBoxLayout(this);
    for (std::size_t f = 0; f < cmd::kPaperSavingFunctions.size(); ++f) {
        const cmd::PaperSavingFunction& function = cmd::kPaperSavingFunctions[f];
        const QString name = QString::fromLatin1(function.name.data(), static_cast<qsizetype>(function.name.size()));
        auto* box = new QGroupBox(TranslateQ(function.title), this);
        box->setObjectName(name);
        auto* row = new QHBoxLayout(box);
        m_choices[f] = new QButtonGroup(box);
        for (std::size_t i = 0; i < cmd::PaperSavingChoiceCount(function); ++i) {
            // "Off" and "On" are words; the percentages stay as they are.
            const std::string_view text = function.choices[i];
            auto* radio = new QRadioButton(
                text.ends_with('%') ? QString::fromLatin1(text.data(), text.size()) : TranslateQ(text), box);
            radio->setObjectName(name + QString::number(i));
            m_choices[f]->addButton(radio, static_cast<int>(i));
            row->addWidget(radio);
        }
        m_choices[f]->button(0)->setChecked(true);
        row->addStretch();
        auto* apply = new QPushButton(TranslateQ("Apply to Printer"), box);
        apply->setObjectName(QStringLiteral("apply") + QString::number(f));
        apply->setAutoDefault(false);
        connect(apply, &QPushButton::clicked, this, [this, f] { onApply(static_cast<int>(f)); });
        row->addWidget(apply);
        layout->addWidget(box);
    }
}

void DlgSettingSavePaper::onApply(int function)
{
    quorlin::ui::SendBuilt(this,
                           cmd::SetPaperSaving(function, m_choices[static_cast<std::size_t>(function)]->checkedId()));
}
