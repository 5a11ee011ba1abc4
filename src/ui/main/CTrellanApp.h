#pragma once

#include <QApplication>

// The application: prepares the process for printer links, starts the translation service and
// the log, runs the main window and shuts the services down when it closes.
class CTrellanApp : public QApplication {
    Q_OBJECT

public:
    CTrellanApp(int& argc, char** argv);
    ~CTrellanApp() override;
    CTrellanApp(const CTrellanApp&) = delete;
    CTrellanApp& operator=(const CTrellanApp&) = delete;

    // Shows the main window and runs until it is closed; the process's exit status.
    int Run();
};
