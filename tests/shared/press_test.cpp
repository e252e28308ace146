// One press of "Decompress" as both programs make it: the pairs refused
// before any run, the output path the opening line names, what the decoder
// is handed, and how each way a run can end becomes its closing line.
#include "press.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zuv::app {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// Absolute and ending in a separator, so in_folder() can join by plain concatenation and the
// expected paths do not depend on the directory the test runs in.
constexpr std::string_view FOLDER = R"(C:\srv\)";
#else
constexpr std::string_view FOLDER = "/srv/";
#endif

std::string in_folder(std::string_view name) { return std::string(FOLDER) + std::string(name); }

// With the defaults, a relative output is taken from the current directory and "-" is refused as
// an archive; a test that wants "-" accepted passes it as `standard_input`.
PressSetting setting(bool relative_to_archive = false, std::string_view standard_input = {}) {
    return {.relative_to_archive = relative_to_archive,
            .to_path = [](std::string_view path) { return fs::path(std::string(path)); },
            .standard_input = standard_input,
            .outputs = Outputs::files};
}

// A decoder that is never to be called.
void no_run(const fs::path& /*in*/, const fs::path& /*out*/, const LogSink& /*log*/,
            const RunHooks& /*hooks*/) {
    // ADD_FAILURE() records the failure and returns, so the press still ends normally and the
    // checks after it run too.
    ADD_FAILURE() << "the decoder ran";
}

TEST(Press, ARefusedPairEndsThePressWithItsOneErrorLine) {
    constexpr std::string_view NOT_AN_ARCHIVE = "ERROR: Please select a valid .zuv file.";
    constexpr std::string_view NO_OUTPUT = "ERROR: Please choose an output file.";
    const struct {
        // Both fields are given exactly as a user might type them, quotes included: a bare pair of
        // quotes must count as empty, not as a two-character name.
        std::string_view typed_in;
        std::string_view typed_out;
        std::string_view standard_input;
        std::string_view closing_line;
    } cases[] = {
        {"a.txt", "out", "", NOT_AN_ARCHIVE},
        {"a.zuv", "", "", NO_OUTPUT},
        {"a.txt", "", "", NOT_AN_ARCHIVE},  // the archive is checked first
        {R"("")", "out", "", NOT_AN_ARCHIVE},
        {"a.zuv", R"("")", "", NO_OUTPUT},
        {"-", "out", "", NOT_AN_ARCHIVE},  // standard input only where a program takes it
        {"-", "", "-", NO_OUTPUT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed_in) + " | " + std::string(c.typed_out));
        const Press press(c.typed_in, c.typed_out, setting(false, c.standard_input));
        // Guards the dereferences below: ASSERT leaves the whole test at the first pair that is
        // accepted, so an empty optional is never read.
        ASSERT_TRUE(press.refusal().has_value());
        EXPECT_EQ(press.refusal()->end, PressEnd::refused);
        // A refusal carries no ErrorKind, since no run took place that could have thrown one; this
        // sets it apart from PressEnd::failed.
        EXPECT_EQ(press.refusal()->kind, std::nullopt);
        EXPECT_EQ(press.refusal()->closing_lines, c.closing_line);
    }
}

TEST(Press, TheOpeningLineNamesTheFullOutputUnderTheExeRule) {
    const std::string archive = in_folder("a.zuv");
    const struct {
        std::string typed_in;
        std::string typed_out;
        // Matters only for a relative output: "out" becomes out.exe beside the archive when true,
        // and out.exe in the current directory when false.
        bool relative_to_archive;
        // The suffix is added only where it is lacking, and case is ignored in that test: "out"
        // gains ".exe", while "Setup.EXE" stays as typed instead of becoming "Setup.EXE.exe".
        std::string out_path;
    } cases[] = {
        {archive, in_folder("out"), false, in_folder("out.exe")},
        {archive, in_folder("Setup.EXE"), false, in_folder("Setup.EXE")},
        {'"' + archive + '"', '"' + in_folder("out") + '"', false, in_folder("out.exe")},
        {archive, "out", true, in_folder("out.exe")},
        {archive, "out", false, (fs::current_path() / "out.exe").string()},
        {"-", in_folder("out"), false, in_folder("out.exe")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed_in + " | " + c.typed_out);
        // Standard input is allowed for every row, which the last one needs; the rows naming a
        // real archive must come out the same regardless.
        const Press press(c.typed_in, c.typed_out, setting(c.relative_to_archive, "-"));
        ASSERT_FALSE(press.refusal().has_value());
        EXPECT_EQ(press.out_path(), c.out_path);
        EXPECT_EQ(press.opening_line(), "Saving output to: " + c.out_path);
    }
}

TEST(Press, TheDecoderGetsTheCheckedPathsTheLogAndTheHooks) {
    // The archive is quoted and the output lacks its suffix, so the decoder sees the right paths
    // only if it gets the cleaned and completed ones, not the typed text.
    const Press press('"' + in_folder("a.zuv") + '"', in_folder("out"), setting());
    // Lines are joined with nothing between them, so the comparison below also fails if run()
    // sends a line of its own to the log.
    std::string lines;
    const RunHooks hooks{.threads = 3};
    const PressOutcome outcome = press.run(
        [&](const fs::path& in, const fs::path& out, const LogSink& log, const RunHooks& given) {
            EXPECT_EQ(in, fs::path(in_folder("a.zuv")));
            EXPECT_EQ(out, fs::path(in_folder("out.exe")));
            EXPECT_EQ(given.threads, 3U);
            log("Decompression complete!");
        },
        [&](std::string_view line) { lines += line; }, hooks);
    EXPECT_EQ(lines, "Decompression complete!");
    EXPECT_EQ(outcome.end, PressEnd::succeeded);
}

TEST(Press, EveryEndOfARunBecomesItsKindAndClosingLines) {
    const Press press(in_folder("a.zuv"), in_folder("out"), setting());
    const struct {
        const char* name;
        // A plain function pointer, which lambdas without captures convert to, lets rows that
        // throw quite different types share one table.
        void (*run)();
        PressEnd end;
        std::optional<ErrorKind> kind;
        std::string closing_lines;
    } cases[] = {
        {"returns", [] {}, PressEnd::succeeded, std::nullopt,
         "SUCCESS! Saved to:\n" + in_folder("out.exe")},
        {"an Error", [] { throw Error(ErrorKind::corrupt, "Chunk hash mismatch"); },
         PressEnd::failed, ErrorKind::corrupt, "ERROR: Chunk hash mismatch"},
        {"a cancel", [] { throw CancelledError(); }, PressEnd::failed, ErrorKind::cancelled,
         "ERROR: Cancelled; the output was not written."},
        {"refused memory", [] { throw std::bad_alloc(); }, PressEnd::failed, ErrorKind::memory,
         "ERROR: Not enough memory to restore the archive"},
        {"another exception", [] { throw std::runtime_error("vector::reserve"); }, PressEnd::failed,
         ErrorKind::internal, "ERROR: vector::reserve"},
        {"anything else", [] { throw 42; }, PressEnd::failed, ErrorKind::internal,
         "ERROR: An unexpected error stopped the run."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // `c.run()` throws from inside the decoder, so run() itself has to turn each exception
        // into an outcome; one that escaped would fail the test here. The log and the hooks can be
        // empty because this decoder uses neither.
        const PressOutcome outcome = press.run(
            [&](const fs::path&, const fs::path&, const LogSink&, const RunHooks&) { c.run(); }, {},
            {});
        EXPECT_EQ(outcome.end, c.end);
        // Compares optionals, so the row that returns normally also proves that a success carries
        // no kind.
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.closing_lines, c.closing_lines);
    }
}

TEST(Press, APathTheSystemCannotTakeFailsTheRunBeforeTheDecoder) {
    PressSetting refusing = setting();
    // Refuses only names ending in ".zuv". The output still converts, which pins the failure to
    // the archive.
    refusing.to_path = [](std::string_view path) {
        if (path.ends_with(".zuv")) {
            throw Error(ErrorKind::read, "Cannot read '" + std::string(path) + "'");
        }
        return fs::path(std::string(path));
    };
    // Nothing here catches an exception, so the refused conversion must surface from run() as an
    // outcome and not from the constructor.
    const Press press(in_folder("a.zuv"), in_folder("out"), refusing);
    const PressOutcome outcome = press.run(no_run, {}, {});
    EXPECT_EQ(outcome.end, PressEnd::failed);
    // The kind chosen by the throwing conversion has to survive; ErrorKind::internal here would
    // mean that the Error had been handled as just another exception.
    EXPECT_EQ(outcome.kind, ErrorKind::read);
    EXPECT_EQ(outcome.closing_lines, "ERROR: Cannot read '" + in_folder("a.zuv") + "'");
}

}  // namespace
}  // namespace zuv::app
