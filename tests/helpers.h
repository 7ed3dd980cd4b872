// Small fixtures for the tests: scratch directories, random proteins and
// runs of the built binary.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

// A fresh directory under the temporary directory (TMPDIR, or /tmp),
// removed with all it holds when the test is done with it.
class scratch_dir {
public:
    scratch_dir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pairhunt-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~scratch_dir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// count random proteins of lo..hi residues; about one in six repeats an
// earlier one, so that scores tie and the lower index must win.
inline std::vector<std::string> random_proteins(std::mt19937& rng, std::size_t count, std::size_t lo, std::size_t hi,
                                                const std::string& alphabet = "ACDEFGHIKLMNPQRSTVWY") {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(!out.empty() && rng() % 6 == 0 ? out[rng() % out.size()]
                                                      : random_protein(rng, lo + rng() % (hi - lo + 1), alphabet));
    return out;
}

// A genome file of seqs, each on one line under the header
// ">PREFIX<index> some description".
inline std::string as_genome_file(const std::vector<std::string>& seqs, const std::string& prefix) {
    std::string out;
    for (std::size_t i = 0; i < seqs.size(); ++i) out += ">" + prefix + std::to_string(i) + " some description\n" + seqs[i] + "\n";
    return out;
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

// The built binary as a shell command: itself, or under the emulator of a
// cross build.
inline std::string pairhunt_command() {
    const std::string runner = PAIRHUNT_RUNNER;
    return (runner.empty() ? "" : shell_quote(runner) + " ") + shell_quote(PAIRHUNT_BIN);
}

inline bool under_emulator() { return std::string(PAIRHUNT_RUNNER) != ""; }

inline void gzip_file(const std::string& from, const std::string& to) {
    if (std::system(("gzip -c " + shell_quote(from) + " > " + shell_quote(to)).c_str()) != 0) std::abort();
}

// Runs the built pairhunt with args in the directory dir. stdout_redirect
// replaces the capture of standard output (e.g. ">/dev/full" or ">&-");
// standard input is stdin_path. What it prints is caught in a scratch
// directory of its own.

inline cli_result run_cli(const std::string& dir, const std::vector<std::string>& args,
                          const std::string& stdout_redirect = "", const std::string& stdin_path = "/dev/null") {
    const scratch_dir capture;
    std::string cmd = "cd " + shell_quote(dir) + " && " + pairhunt_command();
    for (const auto& a : args) cmd += " " + shell_quote(a);
    cmd += stdout_redirect.empty() ? " >" + shell_quote(capture / "out") : " " + stdout_redirect;
    cmd += " 2>" + shell_quote(capture / "err") + " <" + shell_quote(stdin_path);
    const int raw = std::system(cmd.c_str());
    return {read_file(capture / "out"), read_file(capture / "err"), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
}

// Runs pairhunt with args in dir and expects a refusal: nothing on
// standard output, err on standard error (or, with err_prefix_only, a
// text that begins with it), and status 1.
inline void expect_refused(const std::string& dir, const std::vector<std::string>& args, const std::string& err,
                           bool err_prefix_only = false) {
    std::string line;
    for (const auto& a : args) line += " " + a;
    SCOPED_TRACE("pairhunt" + line);
    const cli_result r = run_cli(dir, args);
    EXPECT_EQ(r.out, "");
    if (err_prefix_only) {
        EXPECT_EQ(r.err.substr(0, err.size()), err);
    } else {
        EXPECT_EQ(r.err, err);
    }
    EXPECT_EQ(r.status, 1);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define UNDER_SANITIZER 1
#endif
#endif

// The peak resident memory of a run of pairhunt in dir, in KiB.
inline long peak_kib(const std::string& dir, const std::vector<std::string>& args) {
    std::string cmd = "cd " + shell_quote(dir) + " && exec " + pairhunt_command();
    for (const auto& a : args) cmd += " " + shell_quote(a);
    cmd += " >/dev/null 2>/dev/null";
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage used {};
    wait4(pid, &status, 0, &used);
    return used.ru_maxrss;
}
