#pragma once

#include "netadmin/AutoIpSearch.h"
#include "ui/common/UiText.h"

#include <QDialog>

#include <atomic>
#include <future>
#include <optional>

class QCheckBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;
namespace quorlin::ui {
class IpAddressEdit;
}

// The network printer search: lists every printer that answers the UDP broadcast by its MAC,
// with the address it reported beside it, shows what a printer reported when its entry is
// double-clicked, and broadcasts new address settings to the chosen printer; a static address
// or mask that would take the printer off the network is refused. It needs no printer link. The
// search runs on a worker of its own until the next Search or the dialog's end; its findings
// reach the list on the window's thread.
class CDlgAutoIp : public QDialog {
    Q_OBJECT

public:
    explicit CDlgAutoIp(QWidget* parent = nullptr);
    // Stops the search and waits for a set request still being sent.
    ~CDlgAutoIp() override;

    // Closing the dialog in any way stops the search.
    void done(int result) override;

private:
    void buildControls();
    void onSearch();
    // A printer heard by the search started as `generation`; reports of an earlier search are
    // dropped.
    void onFound(const quorlin::netadmin::AutoIpEntry& entry, unsigned generation);
    void onProblem(const QString& text);
    void onEntryDoubleClicked(QTreeWidgetItem* item);
    void applyDhcpBox();
    void onSave();
    void onTestPrint();
    std::optional<quorlin::netadmin::AutoIpEntry> selectedEntry() const;

    quorlin::ui::KeyedTexts m_texts;
    QPushButton* m_searchButton = nullptr;
    QTreeWidget* m_list = nullptr;
    quorlin::ui::IpAddressEdit* m_ip = nullptr;
    quorlin::ui::IpAddressEdit* m_mask = nullptr;
    quorlin::ui::IpAddressEdit* m_gateway = nullptr;
    QCheckBox* m_dhcp = nullptr;
    QLineEdit* m_port = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_testPrint = nullptr;

    bool m_showingProblem = false;
    std::atomic<unsigned> m_generation{0};
    std::future<void> m_saving;
    quorlin::netadmin::AutoIpSearch m_search;
};
