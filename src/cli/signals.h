#pragma once

// Makes the signals that end the program remove the temporary file of a cut
// or join under way first, and a size limit or a closed pipe an error rather
// than a silent end (see SafeOutput::removeTemporaryFilesOnSignals).
void RemoveTemporaryFilesOnSignals();
