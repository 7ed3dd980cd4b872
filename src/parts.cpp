#include "parts.h"

std::string part_line(const part_fields& fields) {
    std::string line = std::string(part_keyword) + " 1";
    for (const auto& [key, value] : fields) line += " " + key + "=" + value;
    return line;
}

bool parse_part_line(std::string_view line, part_fields& fields) {
    const std::string head = std::string(part_keyword) + " 1";
    if (line.substr(0, head.size()) != head) return false;
    fields.clear();
    std::size_t at = head.size();
    while (at < line.size()) {
        if (line[at] != ' ') return false;
        const std::size_t begin = at + 1, end = std::min(line.find(' ', begin), line.size());
        const std::string_view word = line.substr(begin, end - begin);
        const std::size_t equals = word.find('=');
        if (equals == std::string_view::npos || equals == 0) return false;
        fields.emplace_back(std::string(word.substr(0, equals)), std::string(word.substr(equals + 1)));
        at = end;
    }
    return !fields.empty();
}

const std::string* part_field(const part_fields& fields, std::string_view key) {
    for (const auto& [k, v] : fields)
        if (k == key) return &v;
    return nullptr;
}
