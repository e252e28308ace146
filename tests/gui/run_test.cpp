// A run as the window shows it while it goes on: locked inputs, live log
// lines, the progress bar, and the ways to start and to stop it.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "run_progress_view.h"
#include "window_driver.h"

namespace zuv::app {
namespace {

namespace fs = std::filesystem;
using namespace testing;

constexpr std::uint64_t MIB = std::uint64_t{1024} * 1024;

const QString HELD_LINES = "Saving output to: " + full_path("b.exe") + "\nOriginal size: 1";

// Records the hooks it was given and returns at once.
struct QuickRun {
    bool called = false;
    DecompressFn decompress() {
        return [this](const fs::path&, const fs::path&, const LogSink& log, const RunHooks&) {
            called = true;
            log("Decompression complete!");
        };
    }
};

}  // namespace

class RunTest : public QObject {
    Q_OBJECT

  private slots:
    // The decoder's line reaches the panel while the decoder still works,
    // within a tenth of a second.
    void run_locks_the_inputs_and_logs_live() {
        HeldRun held;
        Window w(held.decompress());
        QVERIFY(w.ready());
        QVERIFY(w.start_held(held));
        QTRY_COMPARE_WITH_TIMEOUT(w.log_text(), HELD_LINES, 100);
        for (QWidget* widget : w.path_inputs()) {
            QVERIFY2(!widget->isEnabled(), qPrintable(widget->objectName()));
        }
        QCOMPARE(w.decompress_button->text(), QStringLiteral("Cancel"));
        QVERIFY(w.decompress_button->isEnabled());
        QVERIFY(w.progress->isVisible());

        held.release();
        QVERIFY(w.wait_idle());
        for (QWidget* widget : w.path_inputs()) {
            QVERIFY2(widget->isEnabled(), qPrintable(widget->objectName()));
        }
        QVERIFY(!w.progress->isVisible());
        QCOMPARE(w.log_text(),
                 HELD_LINES + "\nDecompression complete!\n" + SUCCESS + full_path("b.exe"));
    }

    // Return and keypad Enter, in either field or on the focused button.
    void enter_starts_a_run_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        for (const char* focus : {"-IN-", "-OUT-", "decompressButton"}) {
            QTest::addRow("Return in %s", focus) << focus << int(Qt::Key_Return);
            QTest::addRow("Enter in %s", focus) << focus << int(Qt::Key_Enter);
        }
    }
    void enter_starts_a_run() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QuickRun quick;
        Window w(quick.decompress());
        QVERIFY(w.ready());
        w.type_paths("a.zuv", "b");
        auto* target = w.window_.findChild<QWidget*>(focus);
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QVERIFY(w.wait_idle());
        QVERIFY(quick.called);
        QCOMPARE(w.log_text(), "Saving output to: " + full_path("b.exe") +
                                   "\nDecompression complete!\n" + SUCCESS + full_path("b.exe"));
    }

    void cancel_stops_the_run_data() {
        QTest::addColumn<bool>("by_escape");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("Escape") << true;
    }
    void cancel_stops_the_run() {
        QFETCH(bool, by_escape);
        HeldRun held;
        Window w(held.decompress());
        QVERIFY(w.ready());
        QVERIFY(w.start_held(held));
        if (by_escape) {
            QTest::keyClick(&w.window_, Qt::Key_Escape);
        } else {
            w.press_cancel();
        }
        QVERIFY(w.wait_idle());
        QVERIFY(held.saw_cancel());
        QTRY_COMPARE(w.log_text(), HELD_LINES + "\n" + CANCELLED);
        QVERIFY(w.decompress_button->isEnabled());
        QVERIFY(w.show_folder->isHidden());

        // The next run is not born cancelled.
        held.release();
        QVERIFY(w.run("a.zuv", "b"));
        QVERIFY(w.log_text().endsWith(SUCCESS + full_path("b.exe")));
    }

    // The second click of a double-click on "Decompress", or Space pressed
    // twice on it, does not cancel the run the first one started; a press
    // after the system's double-click interval does.
    void a_double_press_does_not_cancel_the_run_it_started_data() {
        QTest::addColumn<bool>("by_space");
        QTest::newRow("double-click") << false;
        QTest::newRow("Space twice") << true;
    }
    void a_double_press_does_not_cancel_the_run_it_started() {
        QFETCH(bool, by_space);
        HeldRun held;
        Window w(held.decompress());
        QVERIFY(w.ready());
        w.type_paths(QStringLiteral("a.zuv"), QStringLiteral("b"));
        for (int press = 0; press < 2; ++press) {
            if (by_space) {
                QTest::keyClick(w.decompress_button, Qt::Key_Space);
            } else {
                QTest::mouseClick(w.decompress_button, Qt::LeftButton);
            }
        }
        QVERIFY(QTest::qWaitFor([&held] { return held.started(); }));
        QTest::qWait(50);
        QVERIFY(w.running());
        QVERIFY(!held.saw_cancel());

        w.press_cancel();
        QVERIFY(w.wait_idle());
        QVERIFY(held.saw_cancel());
        QVERIFY(w.log_text().endsWith("\n" + CANCELLED));
    }

    // A double press on a run that is refused (no output chosen) says so
    // once: the second press is the same habit as for a run that starts.
    void a_refused_double_press_says_so_once_data() {
        a_double_press_does_not_cancel_the_run_it_started_data();
    }
    void a_refused_double_press_says_so_once() {
        QFETCH(bool, by_space);
        HeldRun held;
        Window w(held.decompress());
        QVERIFY(w.ready());
        w.type_paths(QStringLiteral("a.zuv"), QString());
        for (int press = 0; press < 2; ++press) {
            if (by_space) {
                QTest::keyClick(w.decompress_button, Qt::Key_Space);
            } else {
                QTest::mouseClick(w.decompress_button, Qt::LeftButton);
            }
        }
        QCOMPARE(w.log_text(), QStringLiteral("ERROR: Please choose an output file."));
        QVERIFY(!held.started());
        // A press after the double-click interval is a new try.
        wait_double_click_interval();
        QTest::mouseClick(w.decompress_button, Qt::LeftButton);
        QCOMPARE(w.log_text(), QStringLiteral("ERROR: Please choose an output file.\n"
                                              "ERROR: Please choose an output file."));
    }

    // The real decoder, handed a run that is cancelled before it begins:
    // the file already at the output path stays as it was.
    void cancelled_real_run_leaves_the_output_alone() {
        OldOutput old;
        QVERIFY(old.dir.isValid());
        Window w(
            [](const fs::path& in, const fs::path& out, const LogSink& log, const RunHooks& hooks) {
                while (!hooks.cancel->load()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                decompress_zuv(in, out, log, hooks);
            });
        QVERIFY(w.ready());
        w.press_decompress(old.archive, old.out_path);
        QTest::keyClick(&w.window_, Qt::Key_Escape);
        QVERIFY(w.wait_idle());
        QVERIFY(w.log_text().endsWith("\n" + CANCELLED));
        QVERIFY(old.untouched());
    }

    // Escape outside a run does nothing: no run, no line.
    void escape_without_a_run_is_ignored() {
        QuickRun quick;
        Window w(quick.decompress());
        QVERIFY(w.ready());
        w.type_paths("a.zuv", "b");
        QTest::keyClick(w.in, Qt::Key_Escape);
        QTest::qWait(50);
        QVERIFY(!quick.called);
        QCOMPARE(w.log_text(), QString());
    }

    void closing_during_a_run_cancels_it_and_closes_at_once() {
        HeldRun held;
        Window w(held.decompress());
        QVERIFY(w.ready());
        QVERIFY(w.start_held(held));
        QVERIFY(w.window_.close());
        QVERIFY(!w.window_.isVisible());
        QTRY_VERIFY(held.saw_cancel());
        QVERIFY(w.wait_idle());
        QCOMPARE(w.log_text(), HELD_LINES + "\n" + CANCELLED);
    }

    // The bar shows the share of the archive decoded, and the text beside it
    // that share of the same total, as soon as the log has a line; a new
    // run starts from an empty bar.
    void progress_shows_the_latest_report() {
        HeldRun held;
        Window w(held.decompress({{4 * MIB, 1 * MIB, 2, 3 * MIB}, {4 * MIB, 3 * MIB, 3, 7 * MIB}}));
        QVERIFY(w.ready());
        QElapsedTimer clock;
        w.press_decompress("a.zuv", "b");
        clock.start();
        QTRY_COMPARE(w.progress->value(), 750);
        QVERIFY2(clock.elapsed() < 400, "the first report waited for the timer");
        QCOMPARE(w.progress->maximum(), 1000);
        QVERIFY(!w.progress->isTextVisible());
        QVERIFY(w.progress_details->text().startsWith(QStringLiteral("75% of 4.0 MiB · ")));
        held.release();
        QVERIFY(w.wait_idle());
        QVERIFY(!w.progress->isVisible());

        HeldRun silent;
        Window again(silent.decompress());
        QVERIFY(again.ready());
        QVERIFY(again.start_held(silent));
        QCOMPARE(again.progress->value(), 0);
        QCOMPARE(again.progress_details->text(), QString());
        silent.release();
        QVERIFY(again.wait_idle());
    }

    // Sizes in binary units; the speed and the time left once a second has
    // gone by; no time left once all is decoded.
    void progress_details_read_as_people_say_them_data() {
        QTest::addColumn<quint64>("size");
        QTest::addColumn<quint64>("decoded");
        QTest::addColumn<qint64>("elapsed_ms");
        QTest::addColumn<QString>("details");
        QTest::newRow("nothing yet")
            << quint64{100} << quint64{0} << qint64{0} << "0% of 100 bytes · 0:00 elapsed";
        QTest::newRow("within the first second")
            << quint64{4 * MIB} << quint64{MIB} << qint64{500} << "25% of 4.0 MiB · 0:00 elapsed";
        QTest::newRow("estimated") << quint64{4 * MIB} << quint64{MIB} << qint64{2000}
                                   << "25% of 4.0 MiB · 512.0 KiB/s · 0:02 elapsed, 0:06 left";
        QTest::newRow("hours") << quint64{MIB * 1024 * 5} << quint64{MIB * 1024}
                               << qint64{3'600'000}
                               << "20% of 5.0 GiB · 291.3 KiB/s · 1:00:00 elapsed, 4:00:00 left";
        QTest::newRow("all decoded") << quint64{4 * MIB} << quint64{4 * MIB} << qint64{2000}
                                     << "100% of 4.0 MiB · 2.0 MiB/s · 0:02 elapsed";
    }
    void progress_details_read_as_people_say_them() {
        QFETCH(quint64, size);
        QFETCH(quint64, decoded);
        QFETCH(qint64, elapsed_ms);
        QFETCH(QString, details);
        QCOMPARE(progress_details({size, decoded, 1, 0}, elapsed_ms), details);
    }

    // The real decoder, stopped after its last chunk has passed but before
    // the output is put in place: the old file stays, whichever way the run
    // is stopped.
    void a_cancel_at_the_last_moment_keeps_the_old_file_data() {
        QTest::addColumn<QString>("way");
        for (const char* way : {"Cancel button", "Escape", "closing the window"}) {
            QTest::newRow(way) << way;
        }
    }
    void a_cancel_at_the_last_moment_keeps_the_old_file() {
        QFETCH(QString, way);
        OldOutput old;
        QVERIFY(old.dir.isValid());
        std::atomic<bool> at_last_moment = false;
        Window w([&at_last_moment](const fs::path& in, const fs::path& out, const LogSink& log,
                                   const RunHooks& hooks) {
            RunHooks waiting = hooks;
            // The last report comes once every chunk has passed: it waits
            // there for the window's cancel.
            waiting.progress = [&](const Progress& progress) {
                hooks.progress(progress);
                if (progress.archive_decoded == progress.archive_size && progress.restored == 3) {
                    at_last_moment = true;
                    for (int i = 0; i < 2000 && !hooks.cancel->load(); ++i) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    }
                }
            };
            decompress_zuv(in, out, log, waiting);
        });
        QVERIFY(w.ready());
        w.press_decompress(old.archive, old.out_path);
        QTRY_VERIFY(at_last_moment);
        QCOMPARE(w.decompress_button->text(), QStringLiteral("Cancel"));
        if (way == "Cancel button") {
            w.press_cancel();
        } else if (way == "Escape") {
            QTest::keyClick(&w.window_, Qt::Key_Escape);
        } else {
            QVERIFY(w.window_.close());
        }
        QVERIFY(w.wait_idle());
        QVERIFY(w.log_text().endsWith("\n" + CANCELLED));
        QVERIFY(old.untouched());
    }

    // Once the output is being put in place the run can no longer be
    // cancelled: the button says so, and neither it nor Escape cancels.
    void finishing_takes_the_place_of_cancel() {
        HeldRun held;
        Window w(held.decompress({}, true));
        QVERIFY(w.ready());
        QVERIFY(w.start_held(held));
        QTRY_COMPARE(w.decompress_button->text(), QStringLiteral("Finishing…"));
        QCOMPARE(w.progress->value(), w.progress->maximum());
        QVERIFY(w.progress_details->text().startsWith(QStringLiteral("100% of ")));
        QTest::keyClick(&w.window_, Qt::Key_Escape);
        QTest::mouseClick(w.decompress_button, Qt::LeftButton);
        held.release();
        QVERIFY(w.wait_idle());
        QVERIFY(!held.saw_cancel());
        QVERIFY(w.log_text().endsWith(SUCCESS + full_path("b.exe")));
        QVERIFY(w.decompress_button->isEnabled());
    }

    // Reaching "Finishing…" leaves the focus on the button that started the
    // run: no widget takes it or loses it until the run has ended.
    void finishing_keeps_the_focus() {
        HeldRun held;
        Window w(held.decompress({}, true));
        QVERIFY(w.ready());
        w.type_paths(QStringLiteral("a.zuv"), QStringLiteral("b"));
        w.decompress_button->setFocus();
        QSignalSpy moves(qApp, &QApplication::focusChanged);
        QTest::keyClick(w.decompress_button, Qt::Key_Space);
        QTRY_COMPARE(w.decompress_button->text(), QStringLiteral("Finishing…"));
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        QTest::keyClick(w.decompress_button, Qt::Key_Space);
        held.release();
        QVERIFY(w.wait_idle());
        QVERIFY(!held.saw_cancel());
        QCOMPARE(moves.count(), 0);
        QCOMPARE(QApplication::focusWidget(), w.decompress_button);
    }

    // A line per record of a 262,144-record archive: the run ends with every
    // line in the panel, the end in sight, and the whole log selectable.
    void a_long_log_keeps_every_line() {
        constexpr int RECORDS = 262'144;
        Window w([](const fs::path&, const fs::path&, const LogSink& log, const RunHooks&) {
            for (int i = 0; i < RECORDS; ++i) {
                log("Chunk pattern 0, size " + std::to_string(i));
            }
        });
        QVERIFY(w.ready());
        // A short output path: every line fits the panel's width.
        QVERIFY(w.run("a.zuv", QDir::rootPath() + "b"));
        QCOMPARE(w.log->lines().count(), 1 + RECORDS + 2);
        QCOMPARE(w.log->line(RECORDS), QStringLiteral("Chunk pattern 0, size %1").arg(RECORDS - 1));
        QCOMPARE(w.log->first_shown() + 15, w.log->lines().count());
        w.log->setFocus();
        QTest::keyClick(w.log, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w.log, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), w.log_text());
    }
};

}  // namespace zuv::app

QTEST_MAIN(zuv::app::RunTest)
#include "run_test.moc"
