#pragma once

#include <QWidget>

class QProgressBar;
class QPushButton;

// What a window shows while link work runs: a progress bar and a Stop button, hidden otherwise.
// The main window has one; dialogs with long jobs (downloads, upgrades) put one of their own.
namespace quorlin::ui {

class LinkRunner;

class JobBar : public QWidget {
    Q_OBJECT

public:
    JobBar(LinkRunner* runner, QWidget* parent = nullptr);
    void retranslate();

private:
    void onStarted();
    void onProgress(qint64 done, qint64 total);
    void onFinished();

    QProgressBar* m_progress = nullptr;
    QPushButton* m_stop = nullptr;
};

} // namespace quorlin::ui
