// The window against the console restorer on an archive of 262,144 stored
// records of 256 bytes, one log line each: the window must end its run within
// twice the console restorer's time plus one second, and never stall its
// event loop for long. Both run back to back in each of five rounds (a shared
// machine drifts from minute to minute); the medians and the median of the
// rounds' ratios are printed, with the longest stall of the window's event
// loop during its runs.
//
// Before that, the memory a log line costs, as resident memory before and
// after writing a million lines, and the time they take: in the window's log
// panel, and, for comparison, in a QPlainTextEdit fed the same lines in
// batches, the other way to keep up with the decoder.
//
// Last, a window kept open for ten runs of 5,000,000 one-byte records, a log
// line each, as a user restores all day: each run's time and what it adds to
// the resident memory, which the panel's lines are most of.
//
//   zuv_window_bench FOLDER
//
// The archive is made in FOLDER when missing; the outputs go there too.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>
#endif

#include "log_panel.h"
#include "main_window.h"
#include "whole_file.h"
#include "zuv_encoder.h"

namespace {

constexpr int RECORDS = 262'144;
constexpr std::size_t RECORD_SIZE = 256;
constexpr int ROUNDS = 5;
constexpr int MEMORY_LINES = 1'000'000;
// Lines per write: what the window's queue hands over while the decoder runs
// ahead of the GUI thread.
constexpr int BATCH_LINES = 4096;
constexpr std::uint32_t DAY_RECORDS = 5'000'000;
constexpr int DAY_RUNS = 10;

void make_archive(const QString& path) {
    const zuv::Bytes code = zuv::test::code_like_bytes(RECORDS * RECORD_SIZE);
    std::vector<zuv::test::Record> records;
    records.reserve(RECORDS);
    for (int i = 0; i < RECORDS; ++i) {
        records.push_back(
            zuv::test::chunk(0, zuv::ByteView(code).subspan(i * RECORD_SIZE, RECORD_SIZE)));
    }
    const zuv::Bytes archive =
        zuv::test::build_archive(records, static_cast<std::uint32_t>(code.size()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(archive.data()),
                   static_cast<qint64>(archive.size())) != static_cast<qint64>(archive.size())) {
        std::fprintf(stderr, "ERROR: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

double seconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

double console_seconds(const QString& in, const QString& out) {
    QProcess restore;
    restore.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    // Every round after the first replaces the output the one before wrote.
    restore.start(QStringLiteral(ZUV_RESTORE_PATH), {QStringLiteral("--force"), in, out});
    if (!restore.waitForFinished(-1) || restore.exitCode() != 0) {
        std::fputs("ERROR: zuv-restore failed\n", stderr);
        std::exit(1);
    }
    return seconds(timer);
}

struct WindowRun {
    double seconds = 0;
    double longest_stall = 0;  // between two turns of the event loop
};

// Presses "Decompress" in `window` and turns the event loop until the run
// has ended.
WindowRun press_and_wait(QWidget& window) {
    auto* button = window.findChild<QPushButton*>(QStringLiteral("decompressButton"));
    WindowRun run;
    QElapsedTimer since_tick;
    QTimer ticks;
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        run.longest_stall = std::max(run.longest_stall, seconds(since_tick));
        since_tick.start();
    });
    QElapsedTimer timer;
    timer.start();
    since_tick.start();
    ticks.start();
    button->click();
    // During a run the button reads "Cancel" or "Finishing…".
    while (button->text() != QStringLiteral("Decompress")) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    run.seconds = seconds(timer);
    return run;
}

void set_paths(QWidget& window, const QString& in, const QString& out) {
    window.findChild<QLineEdit*>(QStringLiteral("-IN-"))->setText(in);
    window.findChild<QLineEdit*>(QStringLiteral("-OUT-"))->setText(out);
}

WindowRun window_run(const QString& in, const QString& out) {
    zuv::app::MainWindow window;
    window.show();
    set_paths(window, in, out);
    return press_and_wait(window);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Resident memory in bytes (the working set on Windows); 0 where /proc is
// missing.
double resident_bytes() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) == 0) {
        return 0;
    }
    return static_cast<double>(counters.WorkingSetSize);
#else
    std::ifstream statm("/proc/self/statm");
    double pages = 0;
    double resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
#endif
}

struct PanelCost {
    double bytes_per_line = 0;  // resident memory added
    double seconds = 0;         // writing and painting
};

// What MEMORY_LINES lines cost `panel`, written by `write` in batches with the
// event loop turning (and painting) between them.
PanelCost panel_cost(QWidget& panel, const std::function<void(const QString&)>& write) {
    panel.show();
    QStringList batch;
    for (int i = 0; i < BATCH_LINES; ++i) {
        batch.append(QStringLiteral("Chunk pattern 0, size %1").arg(RECORD_SIZE));
    }
    const QString text = batch.join(QLatin1Char('\n'));
    QCoreApplication::processEvents();
    const double before = resident_bytes();
    QElapsedTimer timer;
    timer.start();
    for (int written = 0; written < MEMORY_LINES; written += BATCH_LINES) {
        write(text);
        QCoreApplication::processEvents();
    }
    return {(resident_bytes() - before) / MEMORY_LINES, seconds(timer)};
}

void print_cost(const char* name, const PanelCost& cost) {
    std::printf("  %-26s %6.1f bytes per line, %6.2f s\n", name, cost.bytes_per_line, cost.seconds);
}

}  // namespace

int main(int argc, char** argv) {
    // A Qt for Windows built without FreeType has no offscreen platform:
    // there the window shows on the desktop (under wine, a virtual X server).
#ifndef _WIN32
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: zuv_window_bench FOLDER\n", stderr);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    folder.mkpath(QStringLiteral("."));
    const QString in = folder.filePath(QStringLiteral("stored_records_256b.zuv"));
    const QString out = folder.filePath(QStringLiteral("restored.exe"));
    if (!QFile::exists(in)) {
        make_archive(in);
    }

    // Memory first, in a heap that no earlier run has left free pages in.
    std::printf("%d log lines of 25 characters, in batches of %d:\n", MEMORY_LINES, BATCH_LINES);
    {
        zuv::app::LogPanel panel;
        print_cost("log panel",
                   panel_cost(panel, [&panel](const QString& text) { panel.write(text); }));
    }
    {
        QPlainTextEdit edit;
        edit.setReadOnly(true);
        print_cost("QPlainTextEdit",
                   panel_cost(edit, [&edit](const QString& text) { edit.appendPlainText(text); }));
    }

    std::vector<double> console;
    std::vector<double> window;
    std::vector<double> ratios;
    double longest_stall = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        console.push_back(console_seconds(in, out));
        const WindowRun run = window_run(in, out);
        window.push_back(run.seconds);
        ratios.push_back(run.seconds / console.back());
        longest_stall = std::max(longest_stall, run.longest_stall);
    }
    QFile::remove(out);
    const double limit = 2 * median(console) + 1;
    std::printf("262,144 stored records of 256 bytes, median of %d rounds:\n", ROUNDS);
    std::printf("  zuv-restore %.3f s, window %.3f s, ratio %.2f\n", median(console),
                median(window), median(ratios));
    std::printf("  limit 2 x zuv-restore + 1 s = %.3f s: %s\n", limit,
                median(window) <= limit ? "met" : "MISSED");
    std::printf("  longest stall of the window's event loop: %.0f ms\n", longest_stall * 1000);

    const QString many = folder.filePath(QStringLiteral("tiny_records_5m.zuv"));
    if (!QFile::exists(many) &&
        !zuv::test::write_file(many.toStdString(), zuv::test::tiny_records_archive(DAY_RECORDS))) {
        std::fprintf(stderr, "ERROR: cannot write %s\n", qPrintable(many));
        return 1;
    }
    std::printf("%d runs of %u one-byte records in one window:\n", DAY_RUNS, DAY_RECORDS);
    {
        zuv::app::MainWindow day_window;
        day_window.show();
        set_paths(day_window, many, out);
        QCoreApplication::processEvents();
        const double before = resident_bytes();
        double last = before;
        for (int round = 1; round <= DAY_RUNS; ++round) {
            // A press within the double-click interval of a run's end is
            // taken as meant for "Cancel".
            QElapsedTimer pause;
            pause.start();
            while (pause.elapsed() <= QGuiApplication::styleHints()->mouseDoubleClickInterval()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
            const WindowRun run = press_and_wait(day_window);
            const double now = resident_bytes();
            std::printf("  run %2d: %.3f s, resident memory +%.1f MiB (%.1f bytes a line so far)\n",
                        round, run.seconds, (now - last) / (1 << 20),
                        (now - before) / (static_cast<double>(DAY_RECORDS) * round));
            last = now;
        }
    }
    QFile::remove(out);
    return 0;
}
