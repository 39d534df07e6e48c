/*
 * Starts the console at the machine-wide single-instance place and returns its exit status.
 */
#include "console_program.h"
#include "instance_guard.h"

int main(int argc, char** argv)
{
    return runPumpConsole(argc, argv, InstanceGuard::machineId(), InstanceGuard::machineFolder());
}
