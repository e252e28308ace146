// The file work any restorer of an archive must do, with plain system calls
// and nothing else: read the archive, then write OUTPUT_SIZE bytes through one
// reused 1 MiB buffer into a temporary file beside OUTPUT, flush it to disk
// and rename it over OUTPUT. Timed whole by bench/run.sh as the floor under a
// restore's time; prints the seconds of its three phases (reading, writing,
// flushing and renaming): what is left of its wall time is the process's
// start, the one part a restore cannot overlap with its decoding.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::size_t BUFFER_SIZE = std::size_t{1} << 20;

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

class Descriptor {
  public:
    Descriptor(const std::string& path, int flags) : fd_(::open(path.c_str(), flags, 0644)) {
        if (fd_ < 0) {
            fail("cannot open " + path);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { ::close(fd_); }
    [[nodiscard]] int get() const { return fd_; }

  private:
    int fd_;
};

void read_whole(const std::string& path, std::vector<char>& buffer) {
    const Descriptor in(path, O_RDONLY);
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0) {
            fail("cannot read " + path);
        }
        if (got == 0) {
            return;
        }
    }
}

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Phases {
    double read = 0;
    double write = 0;
    double flush_rename = 0;
};

void write_and_replace(const std::string& path, std::uint64_t size, const std::vector<char>& buffer,
                       Phases& phases) {
    const std::string temporary = path + ".file-work";
    Clock::time_point start = Clock::now();
    {
        const Descriptor out(temporary, O_WRONLY | O_CREAT | O_TRUNC);
        for (std::uint64_t left = size; left != 0;) {
            const std::size_t piece =
                static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
            const ssize_t put = ::write(out.get(), buffer.data(), piece);
            if (put <= 0) {
                fail("cannot write " + temporary);
            }
            left -= static_cast<std::uint64_t>(put);
        }
        phases.write = seconds_since(start);
        start = Clock::now();
        if (::fsync(out.get()) != 0) {
            fail("cannot flush " + temporary);
        }
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        fail("cannot rename " + temporary);
    }
    phases.flush_rename = seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: zuv_file_work ARCHIVE OUTPUT OUTPUT_SIZE\n", stderr);
        return 2;
    }
    try {
        // Touched once, so that no page fault is counted as file work.
        std::vector<char> buffer(BUFFER_SIZE, 0);
        Phases phases;
        const Clock::time_point start = Clock::now();
        read_whole(argv[1], buffer);
        phases.read = seconds_since(start);
        write_and_replace(argv[2], std::strtoull(argv[3], nullptr, 10), buffer, phases);
        std::printf("%.6f %.6f %.6f\n", phases.read, phases.write, phases.flush_rename);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ERROR: %s\n", e.what());
        return 1;
    }
    return 0;
}
