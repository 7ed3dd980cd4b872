// What a run interrupted by a signal undoes on its way out: a temporary
// report file not yet in place is removed, and a progress line on the
// terminal is erased. One handler for the signals that end a run does
// both, then ends the process as the signal would have.
#pragma once

#include <string>

// The temporary file to remove if the run is interrupted; "" for none.
void remove_on_interrupt(const std::string& path);
// Whether a progress line is on the terminal, to be erased if the run is
// interrupted.
void erase_on_interrupt(bool line_shown);
