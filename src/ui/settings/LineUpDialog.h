#pragma once

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;

// Queue tickets: the template the printer keeps and fills with the running number and the date.
// SET sends the first number, the date, the copies and the template (topic, sizes, alignments),
// after the optional logo, which goes into the printer's logo memory first; a second button
// switches the function off. Nothing is kept on this computer.
class LineUpDialog : public QDialog {
    Q_OBJECT

public:
    explicit LineUpDialog(QWidget* parent = nullptr);

    // The logo picture sent ahead of the template; empty for none.
    void setLogoPath(const QString& path);

private:
    void buildControls();
    void onSelectFile();
    void onSet();

    QLineEdit* m_initialValue = nullptr;
    QDateEdit* m_date = nullptr;
    QComboBox* m_copies = nullptr;
    QLineEdit* m_logoPath = nullptr;
    QPlainTextEdit* m_topic = nullptr;
    QComboBox* m_topicSize = nullptr;
    QComboBox* m_topicAlign = nullptr;
    QComboBox* m_numberSize = nullptr;
    QComboBox* m_numberAlign = nullptr;
};
