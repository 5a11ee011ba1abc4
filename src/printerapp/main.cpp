#include "printerapp/PrinterApp.h"

int main(int argc, char* argv[])
{
    return quorlin::printerapp::RunPrinterApp(argc, argv);
}
