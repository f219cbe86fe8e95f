/*
 * Hands the arguments and standard streams to RunCommandLine and returns its exit code.
 */
#include <iostream>

#include "base/ProgramConsole.h"
#include "cli/CommandLine.h"

int main(int argc, char** argv) {
    UseUtf8Console();
    return RunCommandLine(ProgramArguments(argc, argv), std::cout, std::cerr,
                          StandardErrorIsTerminal());
}
