// Small fixtures for the tests: scratch files and runs of the built binary.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A fresh scratch directory for one test.
inline std::string scratch_dir() {
    std::string pattern = "/tmp/pairhunt-test-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct cli_result {
    std::string out, err;
    int status;
};

// Runs the built pairhunt with args in dir. stdout_redirect replaces the
// capture of standard output (e.g. ">/dev/full" or ">&-"); standard input
// is stdin_path.
inline cli_result run_cli(const std::string& dir, const std::vector<std::string>& args,
                          const std::string& stdout_redirect = "", const std::string& stdin_path = "/dev/null") {
    std::string cmd = "cd " + shell_quote(dir) + " && " + shell_quote(PAIRHUNT_BIN);
    for (const auto& a : args) cmd += " " + shell_quote(a);
    cmd += stdout_redirect.empty() ? " >" + shell_quote(dir + "/.out") : " " + stdout_redirect;
    cmd += " 2>" + shell_quote(dir + "/.err") + " <" + shell_quote(stdin_path);
    int raw = std::system(cmd.c_str());
    cli_result r{read_file(dir + "/.out"), read_file(dir + "/.err"), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
    std::remove((dir + "/.out").c_str());
    std::remove((dir + "/.err").c_str());
    return r;
}
