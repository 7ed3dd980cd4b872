// The command line: arguments in, report out, exit status back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The mld argument as a percentage: leading white space, an optional sign
// and decimal digits (saturating at the 32-bit limits; no digits reads as
// 0), then clamped to 0..100. Anything after the number is ignored.
std::int32_t parse_mld(std::string_view text);

// Runs pairhunt on its arguments (without the program name) and returns the
// exit status.
int run(const std::vector<std::string>& args);
