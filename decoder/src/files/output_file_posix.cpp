// The output file on POSIX systems: a regular file (or none) replaced at
// commit (ReplacedFile), or a FIFO or a device written straight into
// (DirectFile), chosen once by open_output_file from what stands at the
// target.
//
// A regular file's bytes go to a private temporary file (mode 0600) in the target's
// folder: on Linux an unnamed one (O_TMPFILE), which a killed run cannot
// leave behind; elsewhere, or on a file system without them, a named
// ".zuv-restore-<random>.tmp". At commit it takes the target's owner, group
// and mode, is flushed, linked in under a temporary name and renamed over the
// target, and the folder is flushed: the target is at every moment the old
// file or the whole new one.
//
// Another user who may write the folder must not steer where root's bytes,
// owner and mode go. So the target's links are followed once, at the start;
// the folder they lead to is opened then, and every later step works
// relative to that descriptor and follows no link. Owner and mode are those
// of the file checked at the start, and a name that no longer holds that file
// (or, for a new file, holds one now) fails the commit and replaces nothing.
// Following the links here rather than in open() must not follow one the
// kernel would refuse: in a sticky folder everyone may write (/tmp), a link
// is followed, and a file or FIFO there opened for writing, only when it
// belongs to this user or to the folder's owner ("Permission denied"
// otherwise). That is the kernel's rule with the protected_symlinks,
// protected_regular and protected_fifos settings on, as Debian has them; it
// is applied whatever they are set to, so that the outcome does not depend
// on the machine's tuning.
//
// - A symbolic link at the target is followed to the end of its chain; the
//   file it names is replaced, or created when missing, and the link stays.
// - A hard-linked target: the rename gives the new file to the target's name
//   only, and the file's other names keep the old content. Writing into the
//   shared file instead would leave every name half written after a failure.
// - A FIFO or a device is written directly (DirectFile). The run writes nothing until
//   every chunk has passed its check, so a FIFO is opened only at the first
//   write (or at commit); a program that reads is then waited for up to
//   READER_WAIT, and a pipe nobody reads fails plainly instead of holding the
//   run forever. Writes wait for a slow reader in short polls, so that a
//   cancel is honoured while the reader stalls.
// - A link in /proc names an open file, not a path (/dev/stdout leads to
//   "pipe:[…]"): where it leads to a pipe, a socket or a device, the kernel
//   follows it when the file is opened.
// - A new file is linked in under the target's name directly, which fails
//   if the name was taken meanwhile: a killed run leaves nothing. Replacing
//   a file needs a second name for the new one until the rename, so a run
//   killed in between (SIGKILL; other signals cancel) leaves that name.
// - The flush at commit waits for every byte not yet on disk, while nothing
//   else can go on. So the temporary file is flushed behind the run
//   (files/flush_behind.h), and the commit waits only for the last bytes.
//   A replaced file of RELEASE_IN_BACKGROUND or more is held open across
//   the rename and let go of in the background (files/file_release.h): the rename would free its blocks
//   itself.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "decoder_limits.h"
#include "files/file_release.h"
#include "files/flush_behind.h"
#include "files/interrupted.h"
#include "files/native_file.h"
#include "files/output_file.h"
#include "files/platform_error.h"
#include "zuv/error.h"

namespace zuv {
namespace fs = std::filesystem;

namespace {

constexpr int MAX_LINK_HOPS = 40;  // as many as Linux follows in one path
#ifdef O_PATH
// A folder the user may write and search but not list still takes the file.
constexpr int FOLDER_ACCESS = O_PATH;
#else
constexpr int FOLDER_ACCESS = O_RDONLY;
#endif

fs::path folder_of(const fs::path& file) {
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// The mode open() gives a new file. /proc tells the umask without changing
// it, which another thread could catch in between.
mode_t new_file_mode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:")) {
            return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Tries fresh temporary names until `create` finds one free; returns the
// name it took. `create` is a system call that sets errno.
template <class Create>
std::string claim_temporary_name(const fs::path& target, const Create& create) {
    for (int attempt = 1;; ++attempt) {
        std::string name = temporary_name();
        if (create(name)) {
            return name;
        }
        if (errno != EEXIST || attempt == TEMPORARY_NAME_ATTEMPTS) {
            throw_write_error(target);
        }
    }
}

void throw_if_cancelled(const std::atomic<bool>* cancel) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
        throw CancelledError();
    }
}

// A direct target is written without blocking: a full pipe is waited for in
// short polls, between which the cancel flag is read.
void write_all(int fd, ByteView bytes, const fs::path& target, const std::atomic<bool>* cancel) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), std::min(bytes.size(), MAX_IO));
        if (written < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                throw_if_cancelled(cancel);
                pollfd ready{.fd = fd, .events = POLLOUT, .revents = 0};
                ::poll(&ready, 1, CANCEL_POLL_MS);
                continue;
            }
            if (errno == EINTR) {
                continue;
            }
            throw_write_error(target);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

// A write into a pipe whose reader has gone raises SIGPIPE, which would end
// the program. It is held back on this thread while the write runs, and
// taken if it came, so the write fails with "Broken pipe" instead.
class SigpipeHeldBack {
  public:
    SigpipeHeldBack() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
    }
    SigpipeHeldBack(const SigpipeHeldBack&) = delete;
    SigpipeHeldBack& operator=(const SigpipeHeldBack&) = delete;
    ~SigpipeHeldBack() {
        if (!was_pending_) {
            const timespec no_wait{};
            sigtimedwait(&pipe_, nullptr, &no_wait);
        }
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }

  private:
    sigset_t pipe_{};
    sigset_t before_{};
    bool was_pending_ = false;
};

// The rename counts once the folder is on disk. It has happened by then and
// cannot be undone, so a folder that cannot be flushed fails nothing.
void sync_folder(int folder) {
    const NativeFile handle(retried(::openat, folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.valid()) {
        retried(::fsync, handle.get());
    }
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A sticky folder everyone may write, where other users' names must not
// steer this user (the kernel's protected_* rules).
bool is_shared_sticky(const struct stat& folder) {
    return (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
}

// Whether this user may follow, or open for writing, what `owner` owns in
// `folder`: the kernel's rule for links, regular files and FIFOs there.
bool may_trust_in(int folder, uid_t owner) {
    if (owner == ::geteuid()) {
        return true;
    }
    struct stat status {};
    if (::fstat(folder, &status) != 0) {
        return false;
    }
    return !is_shared_sticky(status) || owner == status.st_uid;
}

// Links in /proc are the kernel's own, and some name no path.
bool in_proc(int folder) {
#ifdef __linux__
    struct statfs status {};
    return ::fstatfs(folder, &status) == 0 && status.f_type == PROC_SUPER_MAGIC;
#else
    (void)folder;
    return false;
#endif
}

[[noreturn]] void throw_changed(const fs::path& target) {
    throw file_error(FileAccess::write, target, "the file at this path changed during the run",
                     ErrorKind::changed);
}

// A path that ends in a separator names a folder, or nothing that can be
// written.
[[noreturn]] void refuse_folder_path(const fs::path& path, const fs::path& target) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        throw_write_error(target, std::errc::is_a_directory);
    }
    throw_write_error(target);
}

fs::path read_link_at(int folder, const std::string& name, const fs::path& target) {
    std::string link(256, '\0');
    for (;;) {
        const ssize_t length = ::readlinkat(folder, name.c_str(), link.data(), link.size());
        if (length < 0) {
            throw_write_error(target);
        }
        if (static_cast<std::size_t>(length) < link.size()) {
            link.resize(static_cast<std::size_t>(length));
            return link;
        }
        link.resize(link.size() * 2);
    }
}

// Opens `path`, a folder, a name at a time as the kernel resolves it, so
// that every link on the way is held to the rule above: open() would follow
// them unchecked where the system's settings are off.
NativeFile open_folder(const fs::path& path, const fs::path& target) {
    const auto start = [&](const fs::path& at) {
        NativeFile opened(
            retried(::open, at.is_absolute() ? "/" : ".", FOLDER_ACCESS | O_DIRECTORY | O_CLOEXEC));
        if (!opened.valid()) {
            throw_write_error(target);
        }
        return opened;
    };
    NativeFile folder = start(path);
    std::deque<std::string> names;  // still to resolve, in order
    for (const fs::path& part : path.relative_path()) {
        names.push_back(part.string());
    }
    for (int hops = 0; !names.empty();) {
        const std::string name = std::move(names.front());
        names.pop_front();
        if (name.empty() || name == ".") {
            continue;
        }
        struct stat status {};
        if (::fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            throw_write_error(target);
        }
        int follow = O_NOFOLLOW;
        if (S_ISLNK(status.st_mode)) {
            if (!may_trust_in(folder.get(), status.st_uid)) {
                throw_write_error(target, std::errc::permission_denied);
            }
            if (++hops > MAX_LINK_HOPS) {
                throw_write_error(target, std::errc::too_many_symbolic_link_levels);
            }
            if (!in_proc(folder.get())) {
                const fs::path link = read_link_at(folder.get(), name, target);
                const fs::path rest = link.relative_path();
                names.insert(names.begin(), rest.begin(), rest.end());
                if (link.is_absolute()) {
                    folder = start(link);
                }
                continue;
            }
            follow = 0;  // the kernel's own link, which may name no path
        }
        NativeFile next(retried(::openat, folder.get(), name.c_str(),
                                FOLDER_ACCESS | O_DIRECTORY | O_CLOEXEC | follow));
        if (!next.valid()) {
            throw_write_error(target);
        }
        folder = std::move(next);
    }
    return folder;
}

// Cuts the file back to `size` bytes. A pipe or a device cannot: the
// platform's error is thrown.
void truncate_to(int fd, std::uint64_t size, const fs::path& target) {
    const auto end = static_cast<off_t>(size);
    if (::ftruncate(fd, end) != 0 || ::lseek(fd, end, SEEK_SET) < 0) {
        throw_write_error(target);
    }
}

// What stands at the target, found once at the start: the folder its links
// lead to, held open, and the file at its name there, if any.
struct Target {
    fs::path target;    // as given: named in every message
    NativeFile folder;  // the folder the target's links lead to, opened at the start
    std::string name;   // the target's name in it
    bool existed = false;
    struct stat checked {};     // what stood at the name at the start, if anything
    bool through_link = false;  // a /proc link the kernel follows at open

    // Follows the links at the end of the target's path, each one read
    // relative to the folder it lies in, and keeps the last folder open.
    void locate() {
        fs::path path = target;
        for (int hops = 0;; ++hops) {
            if (path.filename().empty()) {
                refuse_folder_path(path, target);
            }
            folder = open_folder(folder_of(path), target);
            name = path.filename().string();
            if (::fstatat(folder.get(), name.c_str(), &checked, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) {
                    throw_write_error(target);
                }
                return;
            }
            if (!S_ISLNK(checked.st_mode)) {
                existed = true;
                return;
            }
            if (!may_trust_in(folder.get(), checked.st_uid)) {
                throw_write_error(target, std::errc::permission_denied);
            }
            if (hops == MAX_LINK_HOPS) {
                throw_write_error(target, std::errc::too_many_symbolic_link_levels);
            }
            struct stat opened {};
            if (in_proc(folder.get()) && ::fstatat(folder.get(), name.c_str(), &opened, 0) == 0 &&
                !S_ISREG(opened.st_mode) && !S_ISDIR(opened.st_mode)) {
                checked = opened;
                existed = true;
                through_link = true;
                return;
            }
            const fs::path link = read_link_at(folder.get(), name, target);
            path = link.is_absolute() ? link : folder_of(path) / link;
        }
    }

    // Opens the checked file itself, never a link put in its place.
    NativeFile open_checked(int flags) const {
        flags |= O_CLOEXEC | (through_link ? 0 : O_NOFOLLOW);
        NativeFile opened(retried(::openat, folder.get(), name.c_str(), flags));
        struct stat status {};
        if (opened.valid() &&
            (::fstat(opened.get(), &status) != 0 || !same_file(status, checked))) {
            throw_changed(target);
        }
        if (!opened.valid() && errno == ELOOP) {
            throw_changed(target);
        }
        return opened;
    }

    // At commit: the name still holds the file checked at the start, or
    // still nothing.
    void confirm_unchanged() const {
        struct stat now {};
        const bool exists = ::fstatat(folder.get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
        if (!exists && errno != ENOENT) {
            throw_write_error(target);
        }
        if (exists != existed || (exists && !same_file(now, checked))) {
            throw_changed(target);
        }
    }
};

// A regular file, or none, replaced at commit by the temporary file the
// bytes went to.
class ReplacedFile final : public Destination, private Target {
  public:
    ReplacedFile(Target located, const OutputFileOptions& given)
        : Target(std::move(located)), options(given) {
        if (existed) {
            check_writable();
        }
        open_temporary();
    }
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;
    ~ReplacedFile() override;

    void commit() override;

  private:
    std::size_t put(ByteView bytes) override;
    void take_back(std::uint64_t size) override;

    // "May not be written" means to the user that writing into the file
    // fails: a read-only file, another user's file. Renaming over it would
    // succeed wherever the folder is writable, and replace a file its owner
    // protected. The check opens the file for writing, without truncating.
    void check_writable() const {
        if (!may_trust_in(folder.get(), checked.st_uid)) {
            throw_write_error(target, std::errc::permission_denied);
        }
        const NativeFile probe = open_checked(O_WRONLY | O_NONBLOCK | O_NOCTTY);
        // A program running from the file makes it busy for writing; yet
        // replacing it is what the user asked for, and works.
        if (!probe.valid() && errno != ETXTBSY) {
            throw_write_error(target);
        }
    }

    void open_temporary() {
#ifdef O_TMPFILE
        // An unnamed file is linked in through /proc: without /proc it
        // never could be.
        if (::access("/proc/self/fd", X_OK) == 0) {
            file = NativeFile(
                retried(::openat, folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
            if (file.valid()) {
                return;
            }
            // Unsupported by the kernel or the file system: a named one.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                throw_write_error(target);
            }
        }
#endif
        temporary = claim_temporary_name(target, [&](const std::string& candidate) {
            file = NativeFile(retried(::openat, folder.get(), candidate.c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            return file.valid();
        });
    }

    // The new file takes the checked file's mode, and its owner and group
    // where this user may give them (root may; others keep their own). A
    // file that changes hands loses its set-user-ID and set-group-ID bits,
    // which would run the program as its new owner. A new target gets the
    // mode a created file gets.
    void take_target_metadata() const {
        mode_t mode = 0;
        if (existed) {
            mode = checked.st_mode & 07777;
            if (retried(::fchown, file.get(), checked.st_uid, checked.st_gid) != 0) {
                mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
            }
        } else {
            mode = new_file_mode();
        }
        if (retried(::fchmod, file.get(), mode) != 0) {
            throw_write_error(target);
        }
    }

#ifdef O_TMPFILE
    [[nodiscard]] std::string open_file() const {
        return "/proc/self/fd/" + std::to_string(file.get());
    }

    void link_unnamed() {
        temporary = claim_temporary_name(target, [&](const std::string& candidate) {
            return retried(::linkat, AT_FDCWD, open_file().c_str(), folder.get(), candidate.c_str(),
                           AT_SYMLINK_FOLLOW) == 0;
        });
    }

    // A new file takes the target's name in one step, which fails where the
    // name was taken meanwhile.
    void link_as_target() const {
        if (retried(::linkat, AT_FDCWD, open_file().c_str(), folder.get(), name.c_str(),
                    AT_SYMLINK_FOLLOW) == 0) {
            return;
        }
        if (errno == EEXIST) {
            throw_changed(target);
        }
        throw_write_error(target);
    }

    // Closes the file linked in as the target. A close that fails (a
    // write-back error that NFS or FUSE reports only there) fails the run,
    // so the name, which held nothing before it, is emptied again.
    void close_linked() { struct stat linked { };
        const bool known = ::fstat(file.get(), &linked) == 0;
        if (file.close()) {
            return;
        }
        const int error = errno;
        struct stat now {};
        if (known && ::fstatat(folder.get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            same_file(now, linked)) {
            ::unlinkat(folder.get(), name.c_str(), 0);
        }
        errno = error;
        throw_write_error(target);
    }
#endif

    void flush_as_written(std::size_t just_written) {
        written += just_written;
        if (!flush_behind) {
            flush_behind.emplace(file.get());  // its thread starts at its first flush
        }
        if (!flush_behind->wrote(written, options.cancel)) {
            throw CancelledError();
        }
    }

    // Stops the flushes behind the run; throws the failure of one.
    void finish_flushes() {
        const int error = flush_behind ? flush_behind->finish() : 0;
        if (error != 0) {
            errno = error;
            throw_write_error(target);
        }
    }

    // The file at the name, when big enough to be released in the
    // background, held so that the rename does not free it
    // (as a folder is held: no right to read it is needed).
    [[nodiscard]] NativeFile hold_replaced() const {
        if (!existed || static_cast<std::uint64_t>(checked.st_size) < RELEASE_IN_BACKGROUND) {
            return {};
        }
        return NativeFile(
            retried(::openat, folder.get(), name.c_str(), FOLDER_ACCESS | O_NOFOLLOW | O_CLOEXEC));
    }

    // A new file must not take the place of one that appeared meanwhile.
    void put_in_place() const {
        const int at = folder.get();
#ifdef RENAME_NOREPLACE
        if (!existed) {
            if (retried(::renameat2, at, temporary.c_str(), at, name.c_str(), RENAME_NOREPLACE) ==
                0) {
                return;
            }
            if (errno == EEXIST) {
                throw_changed(target);
            }
            // A file system without it: the check just made stands.
            if (errno != EINVAL && errno != ENOSYS) {
                throw_write_error(target);
            }
        }
#endif
        if (retried(::renameat, at, temporary.c_str(), at, name.c_str()) != 0) {
            throw_write_error(target);
        }
    }

    OutputFileOptions options;
    NativeFile file;
    std::string temporary;      // the temporary file's name while it has one
    std::uint64_t written = 0;  // to the temporary file
    std::optional<FlushBehind> flush_behind;
};

// The run's closing line comes first; the temporary's blocks are freed
// after it, elsewhere.
ReplacedFile::~ReplacedFile() {
    if (flush_behind) {
        flush_behind->finish();  // before the file is let go of
    }
    if (!temporary.empty()) {
        ::unlinkat(folder.get(), temporary.c_str(), 0);
    }
    release_in_background(std::move(file));
}

std::size_t ReplacedFile::put(ByteView bytes) {
    write_all(file.get(), bytes, target, nullptr);
    flush_as_written(bytes.size());
    return bytes.size();
}

void ReplacedFile::take_back(std::uint64_t size) {
    truncate_to(file.get(), size, target);
    written = size;
    if (flush_behind) {
        flush_behind->truncated(size);
    }
}

void ReplacedFile::commit() {
    if (options.before_commit != nullptr) {
        options.before_commit();
    }
    take_target_metadata();
    finish_flushes();
    if (retried(::fsync, file.get()) != 0) {
        throw_write_error(target);
    }
#ifdef O_TMPFILE
    if (temporary.empty() && !existed) {
        link_as_target();
        close_linked();
        sync_folder(folder.get());
        return;
    }
    if (temporary.empty()) {
        link_unnamed();
    }
#endif
    if (!file.close()) {
        throw_write_error(target);
    }
    confirm_unchanged();
    NativeFile replaced = hold_replaced();
    put_in_place();
    temporary.clear();
    sync_folder(folder.get());
    release_in_background(std::move(replaced));
}

// A device or a FIFO, written straight into, opened at the first write.
class DirectFile final : public Destination, private Target {
  public:
    DirectFile(Target located, const OutputFileOptions& given)
        : Target(std::move(located)), options(given), fifo(S_ISFIFO(checked.st_mode)) {}

    void commit() override;

  private:
    std::size_t put(ByteView bytes) override;
    // Bytes in a pipe or a device cannot be taken back: this throws the
    // platform's error.
    void take_back(std::uint64_t size) override;

    void open_direct() {
        if (fifo && !through_link && !may_trust_in(folder.get(), checked.st_uid)) {
            throw_write_error(target, std::errc::permission_denied);
        }
        const auto give_up = std::chrono::steady_clock::now() + READER_WAIT;
        for (;;) {
            throw_if_cancelled(options.cancel);
            file = open_checked(O_WRONLY | O_NONBLOCK | O_NOCTTY);
            if (file.valid()) {
                break;
            }
            if (errno == EINTR) {
                continue;
            }
            // A FIFO that no program has open for reading.
            if (errno != ENXIO || !fifo) {
                throw_write_error(target);
            }
            if (std::chrono::steady_clock::now() >= give_up) {
                throw file_error(FileAccess::write, target, "no program reads from the pipe");
            }
            std::this_thread::sleep_for(READER_POLL);
        }
    }

    OutputFileOptions options;
    bool fifo;
    NativeFile file;
};

std::size_t DirectFile::put(ByteView bytes) {
    if (!file.valid()) {
        open_direct();
    }
    const SigpipeHeldBack held_back;
    write_all(file.get(), bytes, target, options.cancel);
    return bytes.size();
}

void DirectFile::take_back(std::uint64_t size) { truncate_to(file.get(), size, target); }

void DirectFile::commit() {
    if (options.before_commit != nullptr) {
        options.before_commit();
    }
    if (!file.valid()) {
        open_direct();
    }
    if (!file.close()) {
        throw_write_error(target);
    }
}

}  // namespace

OutputFile open_output_file(const fs::path& target, const OutputFileOptions& options) {
    Target located{.target = target};
    located.locate();
    if (located.existed) {
        if (S_ISDIR(located.checked.st_mode)) {
            throw_write_error(target, std::errc::is_a_directory);
        }
        if (!S_ISREG(located.checked.st_mode)) {
            return {std::make_unique<DirectFile>(std::move(located), options), true};
        }
    }
    return {std::make_unique<ReplacedFile>(std::move(located), options), false};
}

}  // namespace zuv
