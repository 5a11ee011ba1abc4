#include "ui/main/CTrellanApp.h"

#include "console/Translate.h"
#include "link/TcpConnection.h"
#include "ui/main/CTrellanDlg.h"
#include "ui/common/InfoBox.h"

#include <QTimer>

CTrellanApp::CTrellanApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("quorlin"));
    // Lets the desktop match the window to quorlin.desktop (its name and icon in the task bar).
    setDesktopFileName(QStringLiteral("quorlin"));
    setQuitOnLastWindowClosed(true);
}

CTrellanApp::~CTrellanApp()
{
    quorlin::Translate_Shutdown();
}

int CTrellanApp::Run()
{
    if (!quorlin::StartSockets())
        quorlin::ui::InfoBox(nullptr, QString::fromUtf8("Windows 套接字初始化失败。网口打印不可用"));
    quorlin::Translate_Init();
    CTrellanDlg window;
    window.show();
    // The start-up benchmark measures until the shown window first waits for input.
    if (qEnvironmentVariableIsSet("QUORLIN_QUIT_WHEN_IDLE"))
        QTimer::singleShot(0, this, &QCoreApplication::quit);
    return exec();
}
