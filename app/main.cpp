// The program entry of Sandrel. Every argument after the program path is a
// file to convert: the arguments are taken before Qt sees them, and Qt gets
// the program path alone.

#include <QApplication>

#include "app/Application.h"
#include "app/CommandLine.h"

int main(int argc, char** argv) {
    SetCommandLine(argc, argv);
    static char programName[] = "sandrel";
    char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : programName, nullptr};
    int qtArgc = 1;
    QApplication qt(qtArgc, qtArgv);
    TApplication application;
    return RunSandrel();
}
