#include "io/gzip_stream.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace {

struct gzip_cookie {
    gzFile gz;
    int fd;
};

ssize_t gzip_write(void* cookie, const char* bytes, std::size_t size) {
    auto* c = static_cast<gzip_cookie*>(cookie);
    std::size_t done = 0;
    while (done < size) {
        const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(size - done, 1u << 30));
        const int n = gzwrite(c->gz, bytes + done, piece);
        if (n <= 0) {
            errno = errno ? errno : EIO;
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

int gzip_close_writing(void* cookie) {
    auto* c = static_cast<gzip_cookie*>(cookie);
    const bool finished = gzflush(c->gz, Z_FINISH) == Z_OK;
    const int err = errno;
    const bool synced = fsync(c->fd) == 0 || errno == EINVAL;
    const bool closed = gzclose_w(c->gz) == Z_OK;
    delete c;
    if (finished && synced && closed) return 0;
    errno = err ? err : EIO;
    return EOF;
}

ssize_t gzip_read(void* cookie, char* bytes, std::size_t size) {
    auto* c = static_cast<gzip_cookie*>(cookie);
    const int n = gzread(c->gz, bytes, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
    if (n < 0) {
        errno = errno ? errno : EIO;
        return -1;
    }
    return n;
}

int gzip_close_reading(void* cookie) {
    auto* c = static_cast<gzip_cookie*>(cookie);
    const int r = gzclose_r(c->gz);
    delete c;
    return r == Z_OK ? 0 : EOF;
}

}  // namespace

std::FILE* gzip_writer(int fd) {
    gzFile gz = gzdopen(fd, "wb6");
    if (!gz) return nullptr;
    auto* cookie = new gzip_cookie{gz, fd};
    std::FILE* f = fopencookie(cookie, "wb", cookie_io_functions_t{nullptr, gzip_write, nullptr, gzip_close_writing});
    if (!f) {
        gzclose_w(gz);
        delete cookie;
    }
    return f;
}

std::FILE* gzip_or_plain_reader(const char* name) {
    gzFile gz = gzopen(name, "rb");
    if (!gz) return nullptr;
    auto* cookie = new gzip_cookie{gz, -1};
    std::FILE* f = fopencookie(cookie, "rb", cookie_io_functions_t{gzip_read, nullptr, nullptr, gzip_close_reading});
    if (!f) {
        gzclose_r(gz);
        delete cookie;
    }
    return f;
}
