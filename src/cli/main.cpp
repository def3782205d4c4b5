// quarnel-cli: measure, cut, join, reduce, repack and split raw DTS streams from the command line.

#include "commands.h"

#include "writing/safeoutput.h"

int main(int argc, char **argv)
{
    quarnel::SafeOutput::removeTemporaryFilesOnSignals();
    return RunProgram(argc, argv);
}
