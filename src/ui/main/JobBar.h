#pragma once

#include <QWidget>

class QProgressBar;
class QPushButton;

// What a window shows while link work runs: a progress bar and a Stop button, hidden otherwise.
// The main window has one; dialogs with long jobs (downloads, large files) put one of their own.
// Its room is kept while it is hidden, so that showing it neither grows the window nor moves the
// other controls. A job whose starter shows its own progress (the upgrade) leaves it hidden.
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

    LinkRunner* m_runner = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_stop = nullptr;
};

} // namespace quorlin::ui
