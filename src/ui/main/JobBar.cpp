#include "ui/main/JobBar.h"

#include "ui/common/LinkRunner.h"
#include "ui/common/UiText.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

namespace quorlin::ui {

JobBar::JobBar(LinkRunner* runner, QWidget* parent) : QWidget(parent), m_runner(runner)
{
    setObjectName(QStringLiteral("jobBar"));
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("jobProgress"));
    m_progress->setTextVisible(true);
    m_stop = new QPushButton(this);
    m_stop->setObjectName(QStringLiteral("stop"));
    m_stop->setCursor(Qt::ArrowCursor); // clickable while the window shows the busy pointer
    layout->addWidget(m_progress, 1);
    layout->addWidget(m_stop);
    retranslate();
    hide();
    connect(m_stop, &QPushButton::clicked, runner, &LinkRunner::stop);
    connect(runner, &LinkRunner::jobStarted, this, &JobBar::onStarted);
    connect(runner, &LinkRunner::progress, this, &JobBar::onProgress);
    connect(runner, &LinkRunner::jobFinished, this, &JobBar::onFinished);
}

void JobBar::retranslate()
{
    m_stop->setText(TranslateInContextQ(kJobContext, "Stop"));
}

void JobBar::onStarted()
{
    if (m_runner->display() != LinkRunner::Display::JobBars)
        return;
    m_progress->setRange(0, 0); // busy until the job tells how far it is
    m_stop->setEnabled(true);
    show();
}

void JobBar::onProgress(qint64 done, qint64 total)
{
    if (total <= 0 || isHidden())
        return;
    // Scaled to per mille so that totals beyond the int range still fit the bar.
    m_progress->setRange(0, 1000);
    m_progress->setValue(static_cast<int>(done * 1000 / total));
}

void JobBar::onFinished()
{
    m_stop->setEnabled(false);
    hide();
}

} // namespace quorlin::ui
