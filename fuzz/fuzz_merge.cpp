// The merge on any set of part files: a report or a message, never a
// crash, and nothing written when it refuses.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "parts/merge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Up to four parts, separated by the byte 0xff; the first byte is --top.
    if (size < 1) return 0;
    const std::size_t top = data[0] % 4;
    std::vector<std::string> parts(1);
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0xff && parts.size() < 4) parts.emplace_back();
        else if (data[i] != 0xff) parts.back() += static_cast<char>(data[i]);
    }
    char dir[] = "/tmp/pairhunt-fuzz-XXXXXX";
    if (!mkdtemp(dir)) return 0;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        files.push_back(std::string(dir) + "/p" + std::to_string(i));
        std::FILE* f = std::fopen(files.back().c_str(), "wb");
        if (!f) __builtin_trap();
        std::fwrite(parts[i].data(), 1, parts[i].size(), f);
        std::fclose(f);
    }
    char* written = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&written, &length);
    const error e = merge_parts(files, top, (data[0] & 0x80) != 0, out);
    std::fclose(out);
    if (e && length != 0) __builtin_trap();  // a refusal writes nothing
    std::free(written);
    for (const std::string& f : files) unlink(f.c_str());
    rmdir(dir);
    return 0;
}
