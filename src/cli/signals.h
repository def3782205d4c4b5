#pragma once

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary file of a cut or
// join under way before they end the program. A signal the program was
// started with ignored (nohup) stays ignored.
void RemoveTemporaryFilesOnSignals();
