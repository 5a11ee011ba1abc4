// quorlin: the desktop program.
#include "ui/main/CTrellanApp.h"

int main(int argc, char** argv)
{
    CTrellanApp app(argc, argv);
    return app.Run();
}
