// What a part report says of itself. A report written with --part or
// --target-part begins with one provenance line:
//
//   #pairhunt-part 1 KEY=VALUE KEY=VALUE ...
//
// naming the slice of each genome it holds (part=K/N, target-part=J/M) and
// everything the parts of one run share: the pairhunt version, the output
// format and its settings, mld, the number of sequences in each whole
// genome, and each input file's size and content hash. --merge reads it to
// refuse parts that do not make one whole run. In a tabular part every line
// begins with the query's index, the target's index and the score, then a
// TAB and the line itself, and the part ends with the line "#pairhunt-end".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using part_fields = std::vector<std::pair<std::string, std::string>>;

constexpr const char* part_keyword = "#pairhunt-part";
constexpr const char* tabular_part_end = "#pairhunt-end";

// The provenance line of fields, without a line end.
std::string part_line(const part_fields& fields);
// The fields of a provenance line (a line end already cut off). False when
// it is not one.
bool parse_part_line(std::string_view line, part_fields& fields);
// The value of key, or nullptr.
const std::string* part_field(const part_fields& fields, std::string_view key);
