#include "ui/settings/LineUpDialog.h"

#include "commands/QueueTicket.h"
#include "console/ConsoleState.h"
#include "ui/common/CommandSend.h"
#include "ui/common/CommonLook.h"
#include "ui/common/DialogParts.h"
#include "ui/common/NumberBox.h"
#include "ui/common/UiText.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFileDialog>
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

namespace {

QComboBox* List(QWidget* parent, const char* name, const QStringList& items, int opening)
{
    auto* list = Named(new QComboBox(parent), name);
    list->addItems(items);
    list->setCurrentIndex(opening);
    return list;
}

QStringList Sizes()
{
    QStringList sizes;
    for (int n = 1; n <= 8; ++n)
        sizes << QString::number(n);
    return sizes;
}

QStringList Alignments()
{
    QStringList texts;
    for (std::string_view a : cmd::kAlignments)
        texts << TranslateQ(a);
    return texts;
}

// A label and its control on one row of a grid.
void AddRow(QGridLayout* grid, int row, const char* key, QWidget* control)
{
    grid->addWidget(new QLabel(TranslateQ(key), control->parentWidget()), row, 0);
    grid->addWidget(control, row, 1);
}

constexpr int kCenter = 1;

} // namespace

LineUpDialog::LineUpDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LineUpDialog"));
    setWindowTitle(TranslateQ("Settings"));
    quorlin::ui::ApplyCommonLook(this);
    buildControls();
}

void LineUpDialog::buildControls()
{
    auto* settings = new QGroupBox(TranslateQ("Settings"), this);
    auto* settingsGrid = new QGridLayout(settings);
    m_initialValue = Named(new QLineEdit(QStringLiteral("1"), settings), "initialValue");
    m_date = Named(new QDateEdit(QDate::currentDate(), settings), "date");
    m_date->setCalendarPopup(true);
    m_copies = List(settings, "copies", {QStringLiteral("1"), QStringLiteral("2")}, 0);
    m_numberSize = List(settings, "numberSize", Sizes(), 7);
    m_numberAlign = List(settings, "numberAlign", Alignments(), kCenter);
    AddRow(settingsGrid, 0, "Initial value:", m_initialValue);
    AddRow(settingsGrid, 1, "Time:", m_date);
    AddRow(settingsGrid, 2, "Number replicas:", m_copies);
    AddRow(settingsGrid, 3, "Font:", m_numberSize);
    AddRow(settingsGrid, 4, "Align:", m_numberAlign);

    auto* logo = new QGroupBox(QStringLiteral("Logo"), this);
    auto* logoGrid = new QGridLayout(logo);
    m_logoPath = Named(new QLineEdit(logo), "logo");
    m_logoPath->setReadOnly(true);
    m_logoPath->setMinimumWidth(240);
    AddRow(logoGrid, 0, "File Path:", m_logoPath);
    QPushButton* select = KeyedButton(logo, "selectFile", "Select File");
    QPushButton* clear = KeyedButton(logo, "clearLogo", "Clear");
    logoGrid->addWidget(select, 0, 2);
    logoGrid->addWidget(clear, 0, 3);

    auto* topic = new QGroupBox(TranslateQ("Topic"), this);
    auto* topicGrid = new QGridLayout(topic);
    m_topic = Named(new QPlainTextEdit(TranslateQ(cmd::kQueueTopicOpening), topic), "topic");
    m_topic->setMaximumHeight(90);
    m_topicSize = List(topic, "topicSize", Sizes(), 0);
    m_topicAlign = List(topic, "topicAlign", Alignments(), kCenter);
    topicGrid->addWidget(m_topic, 0, 0, 1, 2);
    AddRow(topicGrid, 1, "Font:", m_topicSize);
    AddRow(topicGrid, 2, "Align:", m_topicAlign);

    QPushButton* set = KeyedButton(this, "set", "SET");
    set->setDefault(true);
    QPushButton* off = KeyedButton(this, "queueOff", "Queuing is turned off");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(set);
    buttons->addWidget(off);
    auto* top = new QHBoxLayout;
    top->addWidget(settings);
    top->addWidget(topic, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(logo);
    layout->addLayout(buttons);

    connect(select, &QPushButton::clicked, this, &LineUpDialog::onSelectFile);
    connect(clear, &QPushButton::clicked, m_logoPath, &QLineEdit::clear);
    connect(set, &QPushButton::clicked, this, &LineUpDialog::onSet);
    connect(off, &QPushButton::clicked, this, [this] { quorlin::ui::SendBuilt(this, cmd::QueueOff()); });
}

void LineUpDialog::setLogoPath(const QString& path)
{
    m_logoPath->setText(path);
}

void LineUpDialog::onSelectFile()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QString(), m_logoPath->text(), QStringLiteral("BMP Files (*.bmp)"), nullptr, QFileDialog::ReadOnly);
    if (!path.isEmpty())
        setLogoPath(path);
}

void LineUpDialog::onSet()
{
    const auto initial = quorlin::ui::TakeWholeNumber(this, m_initialValue);
    if (!initial)
        return;
    cmd::QueueTicket t;
    t.initialValue = *initial;
    const QDate date = m_date->date();
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    t.copies = m_copies->currentIndex() + 1;
    t.logoPath = m_logoPath->text().toStdString();
    // Lines of the topic end in CR LF, as the printer has always been sent them.
    t.topic = m_topic->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString();
    t.topicSize = m_topicSize->currentIndex() + 1;
    t.topicAlign = m_topicAlign->currentIndex();
    t.numberSize = m_numberSize->currentIndex() + 1;
    t.numberAlign = m_numberAlign->currentIndex();
    quorlin::ui::SendBuilt(this, cmd::SetQueueTicket(t, quorlin::Console().inputCodePage));
}
