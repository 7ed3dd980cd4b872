#include "io/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/interrupt.h"
#include "io/gzip_stream.h"

namespace {

bool ends_with_gz(const std::string& name) { return name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0; }

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The first of inputs that is the file st describes, or nullptr.
const std::string* input_that_is(const struct stat& st, const std::vector<std::string>& inputs) {
    for (const std::string& name : inputs) {
        struct stat in;
        if (name != "-" && stat(name.c_str(), &in) == 0 && same_file(in, st)) return &name;
    }
    return nullptr;
}

}  // namespace

output::~output() {
    if (f && f != stdout) std::fclose(f);
    if (temp.empty()) return;
    unlink(temp.c_str());
    remove_on_interrupt("");
}

error open_output(const std::string& name, const std::vector<std::string>& inputs, output& out) {
    struct stat st;
    if (name.empty() || name == "-") {
        if (fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode))
            if (const std::string* same = input_that_is(st, inputs)) return fail("'" + *same + "': input file is output file");
        return {};
    }
    out.name = name;
    const bool exists = stat(name.c_str(), &st) == 0;
    if (exists) {
        if (const std::string* same = input_that_is(st, inputs)) return fail("'" + *same + "': input file is output file");
        if (S_ISDIR(st.st_mode)) return fail("cannot write the report to '" + name + "': it is a directory");
        if (!S_ISREG(st.st_mode)) {
            out.gzip = ends_with_gz(name);
            const int fd = open(name.c_str(), O_WRONLY | O_CLOEXEC);
            out.f = fd < 0 ? nullptr : out.gzip ? gzip_writer(fd) : fdopen(fd, "wb");
            if (!out.f) {
                const int err = errno;
                if (fd >= 0) close(fd);
                return fail_errno("cannot write the report to '" + name + "'", err);
            }
            return {};
        }
        // Through a symbolic link, the file it leads to is replaced.
        char real[PATH_MAX];
        if (realpath(name.c_str(), real)) out.name = real;
    } else if (errno != ENOENT) {
        return fail_errno("cannot write the report to '" + name + "'", errno);
    }
    const std::size_t slash = out.name.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : out.name.substr(0, slash);
    const std::string base = slash == std::string::npos ? out.name : out.name.substr(slash + 1);
    std::string temp = dir + "/." + base + ".pairhunt-XXXXXX";
    if (temp.size() > PATH_MAX) return fail("cannot write the report to '" + name + "': the name is too long");
    const int fd = mkstemp(temp.data());
    if (fd < 0) return fail_errno("cannot write the report to '" + name + "'", errno);
    out.temp = temp;
    remove_on_interrupt(temp);
    // The report gets the permissions a new file gets, or the old one's.
    mode_t mode = exists ? st.st_mode & 07777 : 0;
    if (!exists) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    out.gzip = ends_with_gz(name);
    out.f = out.gzip ? gzip_writer(fd) : fdopen(fd, "wb");
    if (!out.f) {
        close(fd);
        return fail_errno("cannot write the report to '" + name + "'", errno);
    }
    return {};
}

error not_written(int err) { return fail_errno("couldn't write the report", err); }

error finish_output(output& out) {
    if (out.temp.empty()) {
        if (out.f == stdout || !out.f) return {};
        std::FILE* f = out.f;
        out.f = nullptr;
        if (std::fclose(f) != 0) return not_written(errno);
        return {};
    }
    std::FILE* f = out.f;
    out.f = nullptr;
    // A gzip stream syncs its file as it closes.
    const bool written = std::fflush(f) == 0 && (out.gzip || fsync(fileno(f)) == 0);
    const int err = errno;
    if (std::fclose(f) != 0 || !written) return not_written(written ? errno : err);
    if (std::rename(out.temp.c_str(), out.name.c_str()) != 0)
        return fail_errno("couldn't put the report in place as '" + out.name + "'", errno);
    out.temp.clear();
    remove_on_interrupt("");
    return {};
}
