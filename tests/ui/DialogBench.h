#pragma once

#include "VirtualPrinter.h"
#include "support/TempDir.h"
#include "ui/common/LinkRunner.h"

#include <QStringList>
#include <QWidget>
#include <QtTest>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// What the printer-setting dialogs need around them in a test: a settings folder of their own
// with a Printer.ini that points at a loopback address, the virtual printer listening there (raw
// port 9100), a link runner whose link is configured for it, and the information boxes caught.
namespace quorlin::test {

class DialogBench {
public:
    // `address` is a loopback address of the test's own; `ini` is added to the Printer.ini.
    explicit DialogBench(const char* address, const std::string& ini = "");
    ~DialogBench();
    DialogBench(const DialogBench&) = delete;
    DialogBench& operator=(const DialogBench&) = delete;

    const std::filesystem::path& dir() const { return m_dir.path(); }
    vprinter::VirtualPrinter& printer() { return *m_printer; }
    ui::LinkRunner& runner() { return m_runner; }

    // The printer's stored setting at the JSON pointer ("/blackMark/enabled").
    nlohmann::json stored(const std::string& pointer);
    // The texts the printer has printed, in order.
    QStringList printedTexts();
    // Everything that arrived on the raw port so far.
    std::string received();
    // The receipts cut so far, or the paper not cut yet, read by zbarimg (one "TYPE:data" line per
    // code found, or what the options ask for).
    std::string decodeReceipts(const std::vector<std::string>& zbarOptions = {});
    std::string decodePaper(const std::vector<std::string>& zbarOptions = {});
    // The main window's status line as the link left it.
    static std::string status();

    // Lets the link worker finish and the window thread hear of it.
    void settle();
    // Clicks the button `name` of `dialog` and lets the job it starts finish (a second press
    // while a job runs would be refused, as it is for the user).
    void press(QWidget& dialog, const char* name);
    // Waits until the printer has taken `count` bytes in all (it reads on a thread of its own).
    bool waitReceived(std::size_t count);

    QStringList messages; // what InfoBox would have shown

private:
    std::string decode(const vprinter::Bitmap& image, const std::vector<std::string>& zbarOptions);

    TempDir m_dir;
    ScopedEnv m_config;
    ScopedEnv m_cache;
    ui::LinkRunner m_runner;
    std::unique_ptr<vprinter::VirtualPrinter> m_printer;
    int m_decoded = 0;
};

// Clicks the button `name` of `dialog`; fails the test when there is none.
void Click(QWidget& dialog, const char* name);

// The child `name` of `dialog`, or a fatal failure.
template <typename T> T* Child(QWidget& dialog, const char* name)
{
    T* found = dialog.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// Names the labels and buttons of `dialog` whose text does not fit the room they were given.
QStringList ClippedTexts(QWidget& dialog);

// Shows `dialog`, saves it as "<object name>-<suffix>.png" in $QUORLIN_SCREENSHOT_DIR when that is
// set (to look at by eye), and names its texts that do not fit (ClippedTexts).
QStringList ShowForLooking(QWidget& dialog, const QString& suffix);

// The rows "English" and "Chinese" (column "language") of a test run in each interface language.
void AddLanguageRows();

// Switches the interface to `language` ("" for English); the screenshot suffix for it ("en",
// "zh_CN"), or an empty text when the language could not be set.
QString SwitchLanguage(const QString& language);

// Runs `body` on the modal dialog that the click opens, then closes that dialog.
void OnNextModal(std::function<void(QWidget&)> body);

} // namespace quorlin::test
