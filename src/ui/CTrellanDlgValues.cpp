// The main window's values (taken from and shown in the controls) and its interface language.
#include "ui/CTrellanDlg.h"

#include "console/Translate.h"
#include "link/PrinterLink.h"
#include "ui/CDropEdit.h"
#include "ui/InfoBox.h"
#include "ui/IpAddressEdit.h"
#include "ui/UiText.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <climits>

using quorlin::ui::TranslateQ;

bool CTrellanDlg::takeValues()
{
    const auto integer = [this](QLineEdit* edit, int min, int max, int& out) {
        bool ok = false;
        const int value = edit->text().trimmed().toInt(&ok);
        if (ok && value >= min && value <= max) {
            out = value;
            return true;
        }
        quorlin::ui::InfoBox(this, min == INT_MIN
                                       ? TranslateQ("Please enter an integer.")
                                       : TranslateQ("Please enter an integer between %1 and %2.").arg(min).arg(max));
        edit->setFocus();
        edit->selectAll();
        return false;
    };
    Values v = m_values;
    v.portKind = m_portKind->checkedId();
    v.printerClass = m_printerClass->checkedId();
    v.text = composerText();
    v.hex = m_hex->isChecked();
    v.lptName = m_lpt->currentIndex() >= 0 ? m_lpt->currentText() : QString();
    v.comName = m_com->currentText().trimmed();
    v.localIp = m_localIp->address();
    v.printerIp = m_printerIp->address();
    v.newIp = m_newIp->address();
    v.newId = m_newId->address();
    if (!integer(m_count, INT_MIN, INT_MAX, v.count))
        return false;
    v.autoSend = m_autoSend->isChecked();
    v.numbering = m_numbering->isChecked();
    if (!integer(m_period, 1, 65535, v.period))
        return false;
    v.dateText = m_date->text();
    v.stamp = m_stamp->isChecked();
    m_values = v;
    return true;
}

void CTrellanDlg::showValues()
{
    const auto check = [](QButtonGroup* group, int id) {
        group->setExclusive(false);
        for (QAbstractButton* b : group->buttons())
            b->setChecked(group->id(b) == id);
        group->setExclusive(true);
    };
    check(m_portKind, m_values.portKind);
    check(m_printerClass, m_values.printerClass);
    setComposerText(m_values.text);
    m_hex->setChecked(m_values.hex);
    m_lpt->setCurrentIndex(m_lpt->findText(m_values.lptName));
    const int com = m_com->findText(m_values.comName);
    m_com->setCurrentIndex(com);
    if (com < 0)
        m_com->setEditText(QString());
    m_localIp->setText(m_values.localIp.isEmpty() ? m_localIp->text() : m_values.localIp);
    m_printerIp->setText(m_values.printerIp);
    m_newIp->setText(m_values.newIp.isEmpty() ? m_newIp->text() : m_values.newIp);
    m_newId->setText(m_values.newId.isEmpty() ? m_newId->text() : m_values.newId);
    m_count->setText(QString::number(m_values.count));
    m_autoSend->setChecked(m_values.autoSend);
    m_numbering->setChecked(m_values.numbering);
    m_period->setText(QString::number(m_values.period));
    m_date->setText(m_values.dateText);
    m_stamp->setChecked(m_values.stamp);
}

void CTrellanDlg::enablePortControls()
{
    const int kind = m_portKind->checkedId();
    m_lpt->setEnabled(kind == 0);
    m_com->setEnabled(kind == 1);
    m_baud->setEnabled(kind == 1);
    m_flow->setEnabled(kind == 1);
}

void CTrellanDlg::applyLanguage()
{
    if (!takeValues())
        return;
    const bool english = m_language <= 0 || m_language > static_cast<int>(m_languages.size());
    quorlin::Translate_SetLang(quorlin::kTranslateAppKey,
                               english ? std::string() : m_languages[static_cast<std::size_t>(m_language - 1)]->lang);
    retranslate();
    quorlin::SetStatusText(quorlin::TranslateU8("Status Bar: Real-time display of print status!"));
    m_values.text = TranslateQ("");
    quorlin::ShowStatus();
    showValues();
}

void CTrellanDlg::retranslate()
{
    for (const auto& [widget, key] : m_keyed) {
        const QString text = TranslateQ(key);
        if (auto* group = qobject_cast<QGroupBox*>(widget))
            group->setTitle(text);
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            button->setText(text);
        else if (auto* label = qobject_cast<QLabel*>(widget))
            label->setText(text);
    }
    for (const auto& [menu, key] : m_keyedMenus)
        menu->setTitle(TranslateQ(key));
    for (const auto& [action, key] : m_keyedActions)
        action->setText(TranslateQ(key));
    updateFileItems();
    setWindowTitle(TranslateQ("Quorlin printer test"));
}
