// quorlin: the desktop program.
#include "ui/CTrellanApp.h"

int main(int argc, char** argv)
{
    CTrellanApp app(argc, argv);
    return app.Run();
}
