#pragma once

#include <QString>

// pump-console as a whole: answers --help and --version, keeps one copy running
// at the single-instance place named by instanceId and instanceFolder, then runs
// the port start-up and the console until it closes. Returns the exit status.
// The program passes the machine's place; tests pass places of their own.
int runPumpConsole(int argc, char** argv, const QString& instanceId, const QString& instanceFolder);
