#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

// The Bluetooth module of a printer: its name, its PIN (shown masked unless "Show" is ticked) and
// an optional command of the user's own, each sent only while its box is ticked, all in one block.
// It starts from the name and PIN in Printer.ini (SET) and keeps nothing.
class BluetoothSetting : public QDialog {
    Q_OBJECT

public:
    explicit BluetoothSetting(QWidget* parent = nullptr);

private:
    void onSet();

    QLineEdit* m_name = nullptr;
    QLineEdit* m_pin = nullptr;
    QPlainTextEdit* m_userCommand = nullptr;
    QCheckBox* m_sendName = nullptr;
    QCheckBox* m_sendPin = nullptr;
    QCheckBox* m_sendUserCommand = nullptr;
};
