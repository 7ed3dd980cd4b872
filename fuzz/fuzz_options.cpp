// Option parsing after response-file expansion, on any arguments: a
// result or a message, never a crash; the mld conversion always in range.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "run/options.h"
#include "base/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Arguments are separated by NUL bytes; the first piece, if any, is the
    // content of a response file that an argument "@R" names.
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) pieces.emplace_back();
        else pieces.back() += static_cast<char>(data[i]);
    }
    char path[] = "/tmp/pairhunt-fuzz-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return 0;
    if (write(fd, pieces[0].data(), pieces[0].size()) < 0) {}
    close(fd);
    std::vector<std::string> args = {"pairhunt"};
    for (std::size_t i = 1; i < pieces.size(); ++i) args.push_back(pieces[i] == "@R" ? std::string("@") + path : pieces[i]);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::vector<std::string> expanded = expand_response_files(static_cast<int>(args.size()), argv.data());
    unlink(path);
    run_options opt;
    const error e = parse_options(expanded, opt);
    if (e && e.text.empty()) __builtin_trap();  // a refused option always says why
    for (const std::string& a : expanded) {
        const std::int32_t mld = parse_mld(a);
        if (mld < 0 || mld > 100) __builtin_trap();
    }
    return 0;
}
