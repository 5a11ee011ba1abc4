#pragma once

#include "ui/common/UiText.h"

#include <QWidget>

class QButtonGroup;
class QComboBox;

// The main window's port selection: port kind and printer class, the parallel port, and the
// serial port with its speed and flow control. It only shows and reports choices; the window
// hands them to the link.
class PortSelectionPanel : public QWidget {
    Q_OBJECT

public:
    explicit PortSelectionPanel(QWidget* parent = nullptr);

    int portKind() const; // -1 when no port-kind button is chosen
    void setPortKind(int kind);
    int printerClass() const; // -1 when none is chosen
    void setPrinterClass(int printerClass);
    // The parallel and serial names as shown (a typed device path included); empty when none.
    QString lptName() const;
    void setLptName(const QString& name);
    QString comName() const;
    void setComName(const QString& name);
    // Selects the speed's entry; none when the speed is not in the list.
    void setBaud(int baud);
    int flowEntry() const;
    void setFlowEntry(int entry);

    // Enables the rows that belong to the chosen port kind.
    void enableForKind();
    void retranslate();

signals:
    void portKindClicked(int kind);
    void printerClassClicked(int printerClass);
    // A port chosen from the list, or a device path typed and confirmed (Enter or leaving the box).
    void parallelChosen(const QString& name);
    void serialChosen(const QString& name);
    void baudChosen(int baud);
    void flowChosen(int entry);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildKindColumn();
    QWidget* buildPortColumn();
    QComboBox* editableList(const QString& objectName);
    void fillSerialList();
    void confirmTyped(QComboBox* list);

    quorlin::ui::KeyedTexts m_texts;
    QButtonGroup* m_portKind = nullptr;
    QButtonGroup* m_printerClass = nullptr;
    QComboBox* m_lpt = nullptr;
    QComboBox* m_com = nullptr;
    QComboBox* m_baud = nullptr;
    QComboBox* m_flow = nullptr;
    QString m_confirmedLpt;
    QString m_confirmedCom;
};
