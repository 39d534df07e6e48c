// pump-console at a single-instance place the test names, so that the start
// tests never meet a console that really runs on this machine, nor another
// test's: pump-console ID FOLDER [ARGUMENTS...].
#include <cstdio>

#include <QString>

#include "console_program.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ID FOLDER [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    const QString id = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    argv[2] = argv[0];
    return runPumpConsole(argc - 2, argv + 2, id, folder);
}
