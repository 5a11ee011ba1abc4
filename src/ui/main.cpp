// quorlin: the desktop program. Starts the translation service and the log, shows the window,
// and shuts both down when the window closes.

#include "console/Paths.h"
#include "console/Translate.h"
#include "ui/UiText.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    quorlin::Translate_Init();
    const quorlin::LanguageList languages = quorlin::Translate_GetLangList(quorlin::kTranslateAppKey);

    QWidget window;
    window.setWindowTitle(quorlin::ui::TranslateQ("About Quorlin printer test"));
    auto* layout = new QVBoxLayout(&window);
    auto* chooser = new QComboBox(&window);
    chooser->addItem(QStringLiteral("English"));
    for (const auto& lang : languages)
        chooser->addItem(QString::fromStdString(lang->name));
    layout->addWidget(chooser);
    layout->addWidget(
        new QLabel(QString::fromStdString("Printer.ini: " + quorlin::paths::SettingsFile().string()), &window));
    layout->addWidget(new QLabel(QString::fromStdString("Log: " + quorlin::paths::LogFile().string()), &window));
    window.show();

    const int result = app.exec();
    quorlin::Translate_Shutdown();
    return result;
}
