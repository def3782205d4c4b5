/*
 * Exposes SafeOutput's signal setup as a plain function.
 */
#include "signals.h"

#include "writing/safeoutput.h"

void RemoveTemporaryFilesOnSignals()
{
    quarnel::SafeOutput::removeTemporaryFilesOnSignals();
}
