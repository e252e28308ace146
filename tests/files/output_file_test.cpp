// Replacing the output as a user expects: the target changes only at
// commit, keeps its mode and owner, a link leads to the file it names, a
// file the user may not write is refused, FIFOs and devices are written
// straight into, and no run leaves a temporary file behind.
//
// The tests run as root, which may write anything: refusals are checked in
// a child process that has become the user "nobody".
#include "files/output_file.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "scratch_dir.h"
#include "zuv/error.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::shown;

constexpr uid_t NOBODY = 65534;

// The destination a run opens at `target`.
std::unique_ptr<Destination> open(const fs::path& target, const OutputFileOptions& options = {}) {
    return open_output_file(target, options).destination;
}

// Writes `bytes` in pieces of several sizes, as a run hands them over.
void write_in_pieces(Destination& out, ByteView bytes) {
    std::size_t piece = 1;
    while (!bytes.empty()) {
        const std::size_t n = std::min(piece, bytes.size());
        out.write(bytes.first(n));
        bytes = bytes.subspan(n);
        piece = piece * 7 + 3;
    }
}

void write_whole(const fs::path& target, ByteView bytes) {
    const std::unique_ptr<Destination> out = open(target);
    write_in_pieces(*out, bytes);
    out->commit();
}

// Replaces `target` with `bytes`; the Error's text, or "" when it worked.
std::string replace(const fs::path& target, ByteView bytes) {
    return test::error_text([&] { write_whole(target, bytes); });
}

std::string cannot_write(const fs::path& path, const std::string& reason) {
    return "Cannot write '" + shown(path) + "': " + reason;
}

enum class Identity { root, nobody };

// Runs `body` in a child process; returns its wait status.
int run_in_child(const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// Runs `body` in a child process, as `who`, and returns the text of the
// Error it threw ("" for none).
std::string error_in_child(Identity who, const std::function<void()>& body) {
    int channel[2];
    EXPECT_EQ(::pipe(channel), 0);
    const int status = run_in_child([&] {
        ::close(channel[0]);
        std::string text;
        if (who == Identity::nobody &&
            (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)) {
            text = "could not become nobody";
        } else {
            text = test::error_text(body);
        }
        const ssize_t sent = ::write(channel[1], text.data(), text.size());
        ::_exit(sent == static_cast<ssize_t>(text.size()) ? 0 : 1);
    });
    ::close(channel[1]);
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return text;
}

struct stat status_of(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << shown(path);
    return status;
}

class OutputFileTest : public ScratchDir {
  protected:
    // A folder everyone may write in, for the runs as "nobody".
    void open_to_everyone() const { fs::permissions(dir_, fs::perms::all); }

    // A file with `bytes`, `mode` and `owner`.
    void make_file(const fs::path& path, ByteView bytes, mode_t mode, uid_t owner = 0) const {
        test::write_file(path, bytes);
        ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }
};

TEST_F(OutputFileTest, TheTargetChangesOnlyAtCommit) {
    const Bytes old = test::code_like_bytes(5000, 1);
    const Bytes restored = test::code_like_bytes(3 << 20, 2);
    const fs::path target = dir_ / "out.exe";
    make_file(target, old, 0644);

    OutputFile opened = open_output_file(target);
    EXPECT_FALSE(opened.direct);
    Destination& out = *opened.destination;
    write_in_pieces(out, restored);
    out.write(test::code_like_bytes(100, 3));
    out.take_back_to(restored.size());  // a decoder takes back what it gave
    EXPECT_EQ(out.size(), restored.size());
    // Meanwhile the old file is whole, and no name shows the new one.
    EXPECT_EQ(test::read_file(target), old);
    EXPECT_EQ(names(), std::vector<std::string>{"out.exe"});

    out.commit();
    EXPECT_EQ(test::read_file(target), restored);
    EXPECT_EQ(names(), std::vector<std::string>{"out.exe"});
}

TEST_F(OutputFileTest, ARunThatEndsWithoutCommitLeavesEverythingAsItWas) {
    const Bytes old = test::code_like_bytes(5000, 1);
    make_file(dir_ / "out.exe", old, 0644);
    open(dir_ / "out.exe")->write(test::code_like_bytes(70000, 2));
    open(dir_ / "new.exe")->write(test::code_like_bytes(70000, 2));
    // Killed part way: the unnamed temporary file goes with the process.
    const int status = run_in_child([&] {
        const std::unique_ptr<Destination> out = open(dir_ / "out.exe");
        out->write(test::code_like_bytes(70000, 2));
        std::raise(SIGKILL);
    });
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(test::read_file(dir_ / "out.exe"), old);
    EXPECT_EQ(names(), std::vector<std::string>{"out.exe"});
}

// Where an unnamed temporary file cannot be linked in (no /proc here: an
// empty folder is mounted over it in a mount namespace of the child's own),
// the temporary file has a name, only its owner may read it, and it goes
// when the run ends either way.
TEST_F(OutputFileTest, WithoutProcTheTemporaryFileIsNamedAndPrivate) {
    make_file(dir_ / "out.exe", test::code_like_bytes(10, 1), 0640);
    const std::string error = error_in_child(Identity::root, [&] {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
            throw Error(ErrorKind::internal, "skip: no mount namespace");
        }
        ::umask(027);
        const auto temporary_names = [&] {
            std::vector<std::string> found = names();
            std::erase_if(found, [](const std::string& name) {
                return !name.starts_with(".zuv-restore-") || name.size() != 33;
            });
            return found;
        };
        {
            const std::unique_ptr<Destination> dropped = open(dir_ / "out.exe");
            if (temporary_names().size() != 1) {
                throw Error(ErrorKind::internal, "no named temporary file");
            }
        }
        const std::unique_ptr<Destination> out = open(dir_ / "out.exe");
        out->write(test::code_like_bytes(70000, 2));
        const std::vector<std::string> temporary = temporary_names();
        if (temporary.size() != 1 || (status_of(dir_ / temporary[0]).st_mode & 0777) != 0600) {
            throw Error(ErrorKind::internal, "the temporary file is not the one private file");
        }
        out->commit();
        write_whole(dir_ / "new.exe", test::code_like_bytes(10, 3));
    });
    if (error.starts_with("skip: ")) {
        GTEST_SKIP() << error;
    }
    EXPECT_EQ(error, "");
    EXPECT_EQ(test::read_file(dir_ / "out.exe"), test::code_like_bytes(70000, 2));
    EXPECT_EQ(status_of(dir_ / "out.exe").st_mode & 07777, 0640U);
    EXPECT_EQ(status_of(dir_ / "new.exe").st_mode & 07777, 0640U);
    EXPECT_EQ(names(), (std::vector<std::string>{"new.exe", "out.exe"}));
}

TEST_F(OutputFileTest, TheNewFileKeepsTheTargetsModeAndOwner) {
    make_file(dir_ / "owned.exe", test::code_like_bytes(10, 1), 04751, NOBODY);
    EXPECT_EQ(replace(dir_ / "owned.exe", test::code_like_bytes(10, 2)), "");
    const struct stat owned = status_of(dir_ / "owned.exe");
    EXPECT_EQ(owned.st_mode & 07777, 04751U);
    EXPECT_EQ(owned.st_uid, NOBODY);
    EXPECT_EQ(owned.st_gid, NOBODY);

    // A new file gets the mode every new file gets.
    const mode_t before = ::umask(027);
    const std::string error = replace(dir_ / "new.exe", test::code_like_bytes(10, 2));
    ::umask(before);
    EXPECT_EQ(error, "");
    EXPECT_EQ(status_of(dir_ / "new.exe").st_mode & 07777, 0640U);
}

TEST_F(OutputFileTest, AFileThatChangesHandsLosesItsSetIdBits) {
    open_to_everyone();
    make_file(dir_ / "out.exe", test::code_like_bytes(10, 1), 06777);
    EXPECT_EQ(error_in_child(Identity::nobody,
                             [&] { write_whole(dir_ / "out.exe", test::code_like_bytes(10, 2)); }),
              "");
    const struct stat replaced = status_of(dir_ / "out.exe");
    EXPECT_EQ(replaced.st_uid, NOBODY);
    EXPECT_EQ(replaced.st_mode & 07777, 0777U);
    EXPECT_EQ(test::read_file(dir_ / "out.exe"), test::code_like_bytes(10, 2));
}

TEST_F(OutputFileTest, AFileTheUserMayNotWriteIsRefused) {
    open_to_everyone();
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;
    };
    for (const Case& c : {Case{"read-only.exe", 0444, NOBODY}, Case{"roots.exe", 0644, 0}}) {
        const fs::path target = dir_ / c.name;
        const Bytes old = test::code_like_bytes(1000, 1);
        make_file(target, old, c.mode, c.owner);
        EXPECT_EQ(error_in_child(Identity::nobody,
                                 [&] { write_whole(target, test::code_like_bytes(1000, 2)); }),
                  cannot_write(target, "Permission denied"))
            << c.name;
        EXPECT_EQ(test::read_file(target), old) << c.name;
        EXPECT_EQ(status_of(target).st_mode & 07777, c.mode) << c.name;
    }
    // Root may write a read-only file, and so replaces it.
    EXPECT_EQ(replace(dir_ / "read-only.exe", test::code_like_bytes(10, 3)), "");
    EXPECT_EQ(status_of(dir_ / "read-only.exe").st_mode & 07777, 0444U);
    EXPECT_EQ(names(), (std::vector<std::string>{"read-only.exe", "roots.exe"}));
}

TEST_F(OutputFileTest, ALinkLeadsToTheFileItNames) {
    fs::create_directory(dir_ / "real");
    const Bytes restored = test::code_like_bytes(70000, 2);
    make_file(dir_ / "real" / "target.exe", test::code_like_bytes(10, 1), 0700);
    fs::create_symlink("real/target.exe", dir_ / "hop");
    fs::create_symlink(dir_ / "hop", dir_ / "out.exe");  // absolute, then relative
    fs::create_symlink("real/missing.exe", dir_ / "dangling.exe");

    EXPECT_EQ(replace(dir_ / "out.exe", restored), "");
    EXPECT_EQ(replace(dir_ / "dangling.exe", restored), "");

    EXPECT_TRUE(fs::is_symlink(dir_ / "out.exe"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "hop"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.exe"));
    EXPECT_EQ(test::read_file(dir_ / "real" / "target.exe"), restored);
    EXPECT_EQ(status_of(dir_ / "real" / "target.exe").st_mode & 07777, 0700U);
    EXPECT_EQ(test::read_file(dir_ / "real" / "missing.exe"), restored);
    EXPECT_EQ(names(), (std::vector<std::string>{"dangling.exe", "hop", "out.exe", "real"}));
    EXPECT_EQ(names_in(dir_ / "real"), (std::vector<std::string>{"missing.exe", "target.exe"}));
}

TEST_F(OutputFileTest, AHardLinkedTargetGetsTheNewFileUnderItsOwnNameOnly) {
    const Bytes old = test::code_like_bytes(1000, 1);
    make_file(dir_ / "out.exe", old, 0644);
    fs::create_hard_link(dir_ / "out.exe", dir_ / "twin.exe");
    EXPECT_EQ(replace(dir_ / "out.exe", test::code_like_bytes(2000, 2)), "");
    EXPECT_EQ(test::read_file(dir_ / "out.exe"), test::code_like_bytes(2000, 2));
    EXPECT_EQ(test::read_file(dir_ / "twin.exe"), old);
}

// The file is busy for writing while it runs; replacing it still works, and
// the running program keeps its own copy.
TEST_F(OutputFileTest, ARunningProgramIsReplaced) {
    const fs::path program = dir_ / "out.exe";
    fs::copy_file("/bin/sleep", program);
    const pid_t running = ::fork();
    if (running == 0) {
        ::execl(program.c_str(), "out.exe", "30", nullptr);
        ::_exit(127);
    }
    const fs::path running_file = "/proc/" + std::to_string(running) + "/exe";
    std::error_code not_yet;
    while (fs::read_symlink(running_file, not_yet) != program) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(replace(program, test::code_like_bytes(1000, 2)), "");
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    EXPECT_EQ(test::read_file(program), test::code_like_bytes(1000, 2));
}

// What another user who may write the output's folder does at the moment
// of commit: set by a test, made at the commit's hook (which carries no
// state).
std::function<void()>& hostile_move() {
    static std::function<void()> move;
    return move;
}

void make_hostile_move() { EXPECT_EQ(error_in_child(Identity::nobody, hostile_move()), ""); }

void must(int result, const char* step) {
    if (result != 0) {
        throw Error(ErrorKind::internal, std::string("the hostile move failed: ") + step);
    }
}

// Root restores into a folder everyone may write, and "nobody" swaps a name
// as the commit begins (a FIFO's, before it is first written into). Neither
// the owner and mode of root's set-user-ID program nor a root-only folder may
// be reached that way: the run fails, or puts the file where the paths led at
// the start.
TEST_F(OutputFileTest, ANameSwappedDuringTheRunSteersNothing) {
    const fs::path shared = dir_ / "shared";
    const fs::path vault = dir_ / "vault";
    const fs::path program = vault / "program";
    const Bytes restored = test::code_like_bytes(70000, 2);
    const auto link_in = [&](const fs::path& to, const fs::path& at) {
        must(::symlink(to.c_str(), (shared / "swap").c_str()), "symlink");
        must(::rename((shared / "swap").c_str(), at.c_str()), "rename");
    };
    enum class When { at_commit, before_writing };
    struct Case {
        const char* name;
        const char* target;  // in the shared folder
        std::function<void()> prepare;
        std::function<void()> move;
        When when;
        const char* lands_in;  // the restored file's place in the shared folder; null: refused
    };
    const Case cases[] = {
        {"the output becomes a link to a set-user-ID program", "out.exe",
         [&] { make_file(shared / "out.exe", test::code_like_bytes(10, 1), 0755, NOBODY); },
         [&] { link_in(program, shared / "out.exe"); }, When::at_commit, nullptr},
        {"a new output's name is taken by such a link", "new.exe", [] {},
         [&] { link_in(program, shared / "new.exe"); }, When::at_commit, nullptr},
        {"a FIFO becomes such a link", "pipe.exe",
         [&] { ASSERT_EQ(::mkfifo((shared / "pipe.exe").c_str(), 0666), 0); },
         [&] { link_in(program, shared / "pipe.exe"); }, When::before_writing, nullptr},
        // The link was followed at the start: the file it led to is replaced.
        {"the output, a link, is pointed at the program", "link.exe",
         [&] {
             fs::create_directory(shared / "real");
             make_file(shared / "real" / "out.exe", test::code_like_bytes(10, 1), 0755, NOBODY);
             fs::create_symlink("real/out.exe", shared / "link.exe");
         },
         [&] { link_in(program, shared / "link.exe"); }, When::at_commit, "real/out.exe"},
        {"the output's folder becomes a link to a root-only folder", "sub/out.exe",
         [&] {
             fs::create_directory(shared / "sub");
             ASSERT_EQ(::chown((shared / "sub").c_str(), NOBODY, NOBODY), 0);
             make_file(shared / "sub" / "out.exe", test::code_like_bytes(10, 1), 0755, NOBODY);
         },
         [&] {
             must(::rename((shared / "sub").c_str(), (shared / "moved").c_str()), "rename");
             must(::symlink(vault.c_str(), (shared / "sub").c_str()), "symlink");
         },
         When::at_commit, "moved/out.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(shared);
        fs::permissions(shared, fs::perms::all);
        fs::create_directory(vault);
        fs::permissions(vault, fs::perms::owner_all);
        make_file(program, test::code_like_bytes(100, 9), 04755);
        c.prepare();
        const fs::path target = shared / c.target;

        hostile_move() = c.move;
        const std::string error = test::error_text([&] {
            const std::unique_ptr<Destination> out = open(
                target, {.before_commit = c.when == When::at_commit ? make_hostile_move : nullptr});
            if (c.when == When::before_writing) {
                make_hostile_move();
            }
            write_in_pieces(*out, restored);
            out->commit();
        });

        EXPECT_EQ(error, c.lands_in == nullptr
                             ? cannot_write(target, "the file at this path changed during the run")
                             : "");
        EXPECT_EQ(test::read_file(program), test::code_like_bytes(100, 9));
        EXPECT_EQ(status_of(program).st_mode & 07777, 04755U);
        EXPECT_EQ(names_in(vault), std::vector<std::string>{"program"});
        if (c.lands_in == nullptr) {
            EXPECT_EQ(names_in(shared), std::vector<std::string>{c.target});
        } else {
            const fs::path landed = shared / c.lands_in;
            EXPECT_EQ(test::read_file(landed), restored);
            EXPECT_EQ(status_of(landed).st_uid, NOBODY);
            EXPECT_EQ(names_in(landed.parent_path()),
                      std::vector<std::string>{shown(landed.filename())});
        }
    }
}

// A target that cannot be written is refused as it is opened, and nothing
// is made (a run reports it at its commit, behind the archive's failures).
TEST_F(OutputFileTest, ATargetThatCannotBeOpenedIsRefusedAndChangesNothing) {
    fs::create_directory(dir_ / "folder");
    test::write_file(dir_ / "plain.txt", test::code_like_bytes(10, 1));
    fs::create_symlink("folder", dir_ / "to-folder.exe");
    fs::create_symlink("loop-b.exe", dir_ / "loop-a.exe");
    fs::create_symlink("loop-a.exe", dir_ / "loop-b.exe");
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {
        {"folder", "Is a directory"},
        {"to-folder.exe", "Is a directory"},
        {"loop-a.exe", "Too many levels of symbolic links"},
        {"missing/out.exe", "No such file or directory"},
        {"plain.txt/out.exe", "Not a directory"},
    };
    const std::vector<std::string> before = names();
    for (const auto& c : cases) {
        const fs::path target = dir_ / c.path;
        EXPECT_EQ(test::error_text([&] { open(target); }), cannot_write(target, c.reason));
    }
    EXPECT_EQ(names(), before);
    EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
}

// A disk that fills up (a file size limit here): the write that does not
// fit fails at once, and the old file stays.
TEST_F(OutputFileTest, AWriteThatDoesNotFitFailsAtOnce) {
    const Bytes old = test::code_like_bytes(1000, 1);
    make_file(dir_ / "out.exe", old, 0644);
    const std::string error = error_in_child(Identity::root, [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::unique_ptr<Destination> out = open(dir_ / "out.exe");
        out->write(test::code_like_bytes(3000, 2));
        try {
            out->write(test::code_like_bytes(3000, 3));
        } catch (const Error&) {
            limit.rlim_cur = RLIM_INFINITY;
            setrlimit(RLIMIT_FSIZE, &limit);
            throw;
        }
        throw Error(ErrorKind::internal, "the write past the limit succeeded");
    });
    EXPECT_EQ(error, cannot_write(dir_ / "out.exe", "File too large"));
    EXPECT_EQ(test::read_file(dir_ / "out.exe"), old);
    EXPECT_EQ(names(), std::vector<std::string>{"out.exe"});
}

TEST_F(OutputFileTest, AFifoIsWrittenStraightIntoOnceSomeoneReads) {
    const fs::path fifo = dir_ / "pipe.exe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Bytes restored = test::code_like_bytes(3 << 20, 2);

    OutputFile out = open_output_file(fifo);  // opens nothing yet: no reader is needed so far
    EXPECT_TRUE(out.direct);
    Bytes received;
    std::thread reader([&] { received = test::read_file(fifo); });
    write_in_pieces(*out.destination, restored);
    out.destination->commit();
    reader.join();
    EXPECT_EQ(received, restored);
}

TEST_F(OutputFileTest, AFifoNobodyReadsFailsInsteadOfWaitingForever) {
    const fs::path fifo = dir_ / "pipe.exe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::unique_ptr<Destination> out = open(fifo);
    EXPECT_EQ(test::error_text([&] {
                  out->write(test::code_like_bytes(10, 1));
                  out->commit();
              }),
              cannot_write(fifo, "no program reads from the pipe"));
}

TEST_F(OutputFileTest, AReaderThatLeavesIsABrokenPipeNotTheEndOfTheProgram) {
    const fs::path fifo = dir_ / "pipe.exe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread reader([&] { ::close(::open(fifo.c_str(), O_RDONLY)); });
    const std::unique_ptr<Destination> out = open(fifo);
    std::string error = test::error_text([&] {
        out->write(test::code_like_bytes(1 << 20, 1));  // more than the pipe holds
    });
    reader.join();
    if (error.empty()) {
        error = test::error_text([&] {
            out->write(test::code_like_bytes(10, 2));
            out->commit();
        });
    }
    EXPECT_EQ(error, cannot_write(fifo, "Broken pipe"));
}

TEST_F(OutputFileTest, ADeviceIsWrittenStraightInto) {
    OutputFile out = open_output_file("/dev/null");
    EXPECT_TRUE(out.direct);
    write_in_pieces(*out.destination, test::code_like_bytes(1 << 20, 1));
    EXPECT_NO_THROW(out.destination->commit());
    EXPECT_EQ(status_of("/dev/null").st_mode & S_IFMT, static_cast<mode_t>(S_IFCHR));

    // Bytes written into a device cannot be taken back: the run hears of it.
    const std::unique_ptr<Destination> taken_back = open("/dev/null");
    taken_back->write(test::code_like_bytes(100, 3));
    EXPECT_EQ(test::error_text([&] { taken_back->take_back_to(10); }),
              cannot_write("/dev/null", "Invalid argument"));
}

// In a sticky folder everyone may write (/tmp), what another user planted
// must not steer root: neither a link (to a root-only file, to a name there
// that does not exist yet, or to the folder, met on the way to the output)
// nor a file or FIFO of theirs. Root's own
// link there, and a planted link in a folder without the sticky bit, lead
// where they point, as the kernel would follow them.
TEST_F(OutputFileTest, WhatAnotherUserPlantedInASharedStickyFolderIsRefused) {
    const fs::path shared = dir_ / "shared";
    const fs::path rootonly = dir_ / "rootonly";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    fs::create_directory(rootonly);
    ASSERT_EQ(::chmod(rootonly.c_str(), 0700), 0);
    const Bytes secret = test::code_like_bytes(100, 9);
    make_file(rootonly / "secret", secret, 0600);
    const auto plant_link = [](const fs::path& to, const fs::path& at, uid_t owner) {
        fs::create_symlink(to, at);
        ASSERT_EQ(::lchown(at.c_str(), owner, owner), 0);
    };
    plant_link(rootonly / "secret", shared / "out.exe", NOBODY);
    plant_link(rootonly / "new.conf", shared / "dang.exe", NOBODY);
    plant_link(rootonly, shared / "dirlink", NOBODY);
    make_file(shared / "theirs.exe", test::code_like_bytes(10, 1), 0666, NOBODY);
    ASSERT_EQ(::mkfifo((shared / "pipe.exe").c_str(), 0666), 0);
    ASSERT_EQ(::chown((shared / "pipe.exe").c_str(), NOBODY, NOBODY), 0);
    plant_link(rootonly / "mine.exe", shared / "roots-link.exe", 0);
    fs::create_directory(dir_ / "plain");
    ASSERT_EQ(::chmod((dir_ / "plain").c_str(), 0777), 0);
    plant_link(rootonly / "plain.exe", dir_ / "plain" / "link.exe", NOBODY);

    const Bytes restored = test::code_like_bytes(5000, 2);
    for (const char* name :
         {"out.exe", "dang.exe", "theirs.exe", "pipe.exe", "dirlink/secret", "dirlink/new.exe"}) {
        EXPECT_EQ(replace(shared / name, restored),
                  cannot_write(shared / name, "Permission denied"))
            << name;
    }
    EXPECT_EQ(test::read_file(rootonly / "secret"), secret);
    EXPECT_EQ(test::read_file(shared / "theirs.exe"), test::code_like_bytes(10, 1));
    EXPECT_EQ(replace(shared / "roots-link.exe", restored), "");
    EXPECT_EQ(replace(dir_ / "plain" / "link.exe", restored), "");
    EXPECT_EQ(names_in(rootonly), (std::vector<std::string>{"mine.exe", "plain.exe", "secret"}));
    EXPECT_EQ(test::read_file(rootonly / "mine.exe"), restored);
}

// /dev/stdout and its kind lead through /proc to "pipe:[…]", which names
// no file: the pipe itself is written, as a shell's redirection would.
TEST_F(OutputFileTest, ALinkThroughProcToAPipeWritesThePipe) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const fs::path target = dir_ / "so.exe";
    fs::create_symlink("/proc/self/fd/" + std::to_string(ends[1]), target);
    const Bytes restored = test::code_like_bytes(1 << 20, 2);
    Bytes received;
    std::thread reader([&] {
        std::uint8_t buffer[4096];
        for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
            received.insert(received.end(), buffer, buffer + got);
        }
    });
    {
        OutputFile out = open_output_file(target);
        EXPECT_TRUE(out.direct);
        write_in_pieces(*out.destination, restored);
        EXPECT_EQ(test::error_text([&] { out.destination->commit(); }), "");
    }
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    EXPECT_EQ(received, restored);
    EXPECT_TRUE(fs::is_symlink(target));
}

// A new file never has a name of its own in the folder, so a run killed
// at any moment leaves nothing: the one name made is the target's.
TEST_F(OutputFileTest, ANewFileTakesNoNameButItsOwn) {
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir_.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    EXPECT_EQ(replace(dir_ / "new.exe", test::code_like_bytes(5000, 2)), "");

    std::vector<std::string> made;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (const char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            made.emplace_back(event->len > 0 ? event->name : "");
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    EXPECT_EQ(made, std::vector<std::string>{"new.exe"});
    EXPECT_EQ(test::read_file(dir_ / "new.exe"), test::code_like_bytes(5000, 2));
}

// A cancel ends a run wherever a pipe holds it: a FIFO no program opens, or
// one whose reader stops reading. Unanswered, the first would fail after
// READER_WAIT and the second when the reader leaves.
TEST_F(OutputFileTest, ACancelEndsAWaitForAPipesReader) {
    const fs::path fifo = dir_ / "pipe.exe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const bool reader_opens : {false, true}) {
        SCOPED_TRACE(reader_opens ? "a reader that stalls" : "no reader");
        std::atomic<bool> cancel{false};
        std::atomic<bool> ended{false};
        // The stalled reader leaves after 4 s at most, so that a write that
        // misses the cancel fails instead of hanging the test.
        std::thread reader([&] {
            const int fd = reader_opens ? ::open(fifo.c_str(), O_RDONLY) : -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            cancel = true;
            for (int waited = 0; !ended && waited < 80; ++waited) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (fd >= 0) {
                ::close(fd);
            }
        });
        const auto start = std::chrono::steady_clock::now();
        std::string error;
        try {
            const std::unique_ptr<Destination> out = open(fifo, {.cancel = &cancel});
            out->write(test::code_like_bytes(4 << 20, 1));  // more than a pipe holds
            out->commit();
        } catch (const CancelledError&) {
            error = "cancelled";  // as a cancel, not only with its text
        } catch (const Error& e) {
            error = e.what();
        }
        const auto took = std::chrono::steady_clock::now() - start;
        ended = true;
        EXPECT_EQ(error, "cancelled");
        EXPECT_LT(took, std::chrono::seconds(3));
        reader.join();
    }
}

}  // namespace
}  // namespace zuv
