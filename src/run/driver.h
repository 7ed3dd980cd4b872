// The run: the command line in, the report out, one exit status back.
#pragma once

// Runs pairhunt on the program's arguments and returns the exit status.
// Every failure of the run ends here, as its message and status 1.
int run(int argc, char** argv);
