// The window as a user drives it: typed paths, a click on "Decompress", the
// log panel's text afterwards. Runs go to the real decoder where the decoder's
// own lines matter, and to stand-ins where the test needs to hold a run open,
// see the exact paths handed over, or make it fail in a chosen way.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "taskbar_progress.h"
#include "window_driver.h"

namespace zuv::app {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Answers the next modal file dialog: notes its filters, then picks `chosen`
// or, when that is empty, cancels.
void answer_next_file_dialog(const QString& chosen, QStringList& seen_filters) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, chosen, &seen_filters] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        poll->deleteLater();
        seen_filters = dialog->nameFilters();
        // The whole path goes into the dialog's name box, as if typed there.
        auto* name_box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (chosen.isEmpty() || name_box == nullptr) {
            dialog->reject();
            return;
        }
        name_box->setText(chosen);
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides accept()
    });
    poll->start();
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        // The browse tests answer Qt's own file dialog; a native one (on
        // Windows) is out of their reach.
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    }

    void shows_the_five_rows() {
        Window w;
        QVERIFY(w.ready());
        QCOMPARE(w.window_.windowTitle(), QStringLiteral("ZUV Decompressor"));
        const QLabel* heading = w.label_reading(QStringLiteral("Mavrel ZUV Decompressor"));
        QVERIFY(heading != nullptr);
        QCOMPARE(heading->font().family(), QStringLiteral("Arial"));
        QCOMPARE(heading->font().pointSize(), 16);
        // Typing into the log changes nothing.
        w.log->setFocus();
        QTest::keyClicks(w.log, "typed");
        QCOMPARE(w.log_text(), QString());
        QVERIFY(!w.progress->isVisible());
        QVERIFY(w.show_folder->isHidden());
        QCOMPARE(w.decompress_button->text(), QStringLiteral("Decompress"));

        // Top to bottom: heading, input row, output row, button, log; each
        // browse button right of its own input.
        const auto top = [&w](const QWidget* widget) {
            return widget->mapTo(&w.window_, QPoint()).y();
        };
        QVERIFY(top(heading) < top(w.in));
        QVERIFY(top(w.in) < top(w.out));
        QVERIFY(top(w.out) < top(w.decompress_button));
        QVERIFY(top(w.decompress_button) < top(w.log));
        const auto caption_in = [&](const char* shown) {
            return top(w.label_reading(QString::fromLatin1(shown)));
        };
        for (const auto& [caption, input, browse] :
             {std::tuple{"Select .zuv file:", w.in, w.in_browse},
              std::tuple{"Save output .exe:", w.out, w.out_browse}}) {
            QVERIFY(w.label_reading(QString::fromLatin1(caption)) != nullptr);
            QVERIFY(qAbs(caption_in(caption) - top(input)) < input->height());
            QVERIFY(qAbs(top(input) - top(browse)) < browse->height());
            QVERIFY(browse->x() > input->x());
        }
    }

    // "Show in folder" has its room from the start: the window keeps its
    // width when the button appears.
    void the_window_keeps_its_width_as_show_in_folder_appears() {
        Window w([](const fs::path&, const fs::path&, const LogSink&, const RunHooks&) {});
        QVERIFY(w.ready());
        const int width = w.window_.width();
        QVERIFY(w.run("a.zuv", "b"));
        QVERIFY(w.show_folder->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(w.window_.width(), width);
    }

    // Each accepted row checks the paths the decoder was handed and the
    // lines logged around the run; each refused row checks that no run began.
    void checks_paths_before_a_run_data() {
        QTest::addColumn<QString>("in_text");
        QTest::addColumn<QString>("out_text");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("out_path");
        const QString bad_input = QStringLiteral("ERROR: Please select a valid .zuv file.");
        const QString no_output = QStringLiteral("ERROR: Please choose an output file.");
        QTest::newRow("both empty: only the input is refused") << ""
                                                               << "" << bad_input << "";
        QTest::newRow("input ending in a blank") << "a.zuv "
                                                 << "b" << bad_input << "";
        QTest::newRow("input of another type") << "a.zip"
                                               << "" << bad_input << "";
        QTest::newRow("output empty") << "a.zuv"
                                      << "" << no_output << "";
        QTest::newRow("input in capitals") << "A.ZUV"
                                           << "b"
                                           << ""
                                           << "b.exe";
        QTest::newRow("input not trimmed") << " a.zuv"
                                           << "b.exe"
                                           << ""
                                           << "b.exe";
        QTest::newRow("output keeps its case") << "a.zuv"
                                               << "Out/Prog"
                                               << ""
                                               << "Out/Prog.exe";
        QTest::newRow("output .EXE unchanged") << "a.zuv"
                                               << "B.EXE"
                                               << ""
                                               << "B.EXE";
        QTest::newRow("output .eXe unchanged") << "a.zuv"
                                               << "b.eXe"
                                               << ""
                                               << "b.eXe";
        QTest::newRow("output .exe.bak") << "a.zuv"
                                         << "x.exe.bak"
                                         << ""
                                         << "x.exe.bak.exe";
        QTest::newRow("output of blanks") << "a.zuv"
                                          << "   "
                                          << ""
                                          << "   .exe";
        QTest::newRow("paths beyond ASCII")
            << QStringLiteral("Ärchiv-ü.zuv") << QStringLiteral("Ausgabe-ß €") << ""
            << QStringLiteral("Ausgabe-ß €.exe");
    }
    void checks_paths_before_a_run() {
        QFETCH(QString, in_text);
        QFETCH(QString, out_text);
        QFETCH(QString, refusal);
        QFETCH(QString, out_path);
        bool called = false;
        fs::path seen_in;
        fs::path seen_out;
        Window w([&](const fs::path& in, const fs::path& out, const LogSink&, const RunHooks&) {
            called = true;
            seen_in = in;
            seen_out = out;
        });
        QVERIFY(w.ready());
        QVERIFY(w.run(in_text, out_text));
        if (!refusal.isEmpty()) {
            QCOMPARE(w.log_text(), refusal);
            QVERIFY(!called);
            return;
        }
        QCOMPARE(w.log_text(),
                 "Saving output to: " + full_path(out_path) + "\n" + SUCCESS + full_path(out_path));
        QCOMPARE(text_of(seen_in), in_text);
        QCOMPARE(text_of(seen_out), full_path(out_path));
        QCOMPARE(w.out->text(), out_text);
    }

    // Paths copied with Explorer's "Copy as path" come in double quotes; a
    // relative output goes beside the archive, since a window has no working
    // directory its user chose.
    void takes_paths_as_windows_users_give_them() {
        fs::path seen_in;
        fs::path seen_out;
        Window w([&](const fs::path& in, const fs::path& out, const LogSink&, const RunHooks&) {
            seen_in = in;
            seen_out = out;
        });
        QVERIFY(w.ready());
        QVERIFY(w.run(R"("in/a.zuv")", R"("sub/b")"));
        const QString written = full_path("in/sub/b.exe");
        QCOMPARE(w.log_text(), "Saving output to: " + written + "\n" + SUCCESS + written);
        QCOMPARE(text_of(seen_in), QStringLiteral("in/a.zuv"));
        QCOMPARE(text_of(seen_out), written);
    }

    void restores_an_archive() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const Bytes plain = test::code_like_bytes(5000);
        const ByteView view(plain);
        const test::Record stored = test::chunk(0, view.first(2000));
        const test::Record zlib = test::chunk(3, view.subspan(2000));
        write_file(dir.filePath("in.zuv"), test::build_archive({stored, zlib}, 5000));
        const QString out_path = dir.filePath("restored.exe");
        // The log shows the path as the system writes it.
        const QString shown = QDir::toNativeSeparators(out_path);

        Window w;
        QVERIFY(w.ready());
        QVERIFY(w.run(dir.filePath("in.zuv"), dir.filePath("restored")));
        QCOMPARE(w.log_text(),
                 QStringList({"Saving output to: " + shown, "Original size: 5000",
                              "Chunk pattern 0, size 2000",
                              QString("Chunk pattern 3, size %1").arg(zlib.payload.size()),
                              "Decompression complete!", SUCCESS + shown})
                     .join('\n'));
        QCOMPARE(w.log->line(w.log->lines().count() - 1), shown);
        QVERIFY(read_file(out_path) == plain);
    }

    void failed_run_is_logged_and_the_next_run_starts_afresh() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        test::Record no_decoder;
        no_decoder.pattern = 9;
        no_decoder.payload = test::bytes_of("xyz");
        write_file(dir.filePath("bad.zuv"),
                   test::build_archive({test::chunk(0, test::bytes_of("abc")), no_decoder}, 6));
        write_file(dir.filePath("good.zuv"),
                   test::build_archive({test::chunk(0, test::bytes_of("abc"))}, 3));
        const QString out_path = dir.filePath("out.exe");
        const QString shown = QDir::toNativeSeparators(out_path);
        const QString failed_run = "Saving output to: " + shown +
                                   "\nOriginal size: 6\nChunk pattern 0, size 3\n"
                                   "Chunk pattern 9, size 3\nERROR: 9";

        Window w;
        QVERIFY(w.ready());
        QVERIFY(w.run(dir.filePath("bad.zuv"), out_path));
        QCOMPARE(w.log_text(), failed_run);
        QVERIFY(!QFile::exists(out_path));

        QVERIFY(w.run(dir.filePath("good.zuv"), out_path));
        QCOMPARE(w.log_text(), failed_run + "\nSaving output to: " + shown +
                                   "\nOriginal size: 3\nChunk pattern 0, size 3\n"
                                   "Decompression complete!\n" +
                                   SUCCESS + shown);
        QVERIFY(read_file(out_path) == test::bytes_of("abc"));
    }

    void every_failure_ends_in_one_error_line() {
        struct Case {
            std::function<void()> fail;
            QString line;
        };
        const std::vector<Case> cases = {
            {[] { throw Error(zuv::ErrorKind::corrupt, "Chunk hash mismatch"); },
             "ERROR: Chunk hash mismatch"},
            {[] { throw std::length_error("vector too long"); }, "ERROR: vector too long"},
            {[] { throw 42; }, "ERROR: An unexpected error stopped the run."},
        };
        for (const Case& c : cases) {
            Window w([&c](const fs::path&, const fs::path&, const LogSink& log, const RunHooks&) {
                log("Original size: 1");
                c.fail();
            });
            QVERIFY(w.ready());
            QVERIFY(w.run("a.zuv", "b"));
            QCOMPARE(w.log_text(),
                     "Saving output to: " + full_path("b.exe") + "\nOriginal size: 1\n" + c.line);
        }
    }

    // A full disk gets a hint beside the button, shown whole, until the next
    // press; the log keeps its lines. Other failures get none.
    void no_space_adds_a_hint() {
        const struct {
            ErrorKind kind;
            bool hint;
        } cases[] = {{ErrorKind::no_space, true},
                     {ErrorKind::write, false},
                     {ErrorKind::permission, false},
                     {ErrorKind::corrupt, false}};
        for (const auto& c : cases) {
            const std::string reason = "Cannot write 'b.exe': No space left on device";
            Window w([&](const fs::path&, const fs::path&, const LogSink& log, const RunHooks&) {
                log("Original size: 1");
                throw Error(c.kind, reason);
            });
            QVERIFY(w.ready());
            auto* hint = w.window_.findChild<QLabel*>(QStringLiteral("failureHint"));
            QVERIFY(hint != nullptr);
            QVERIFY(!hint->isVisible());
            QVERIFY(w.run("a.zuv", "b"));
            QCOMPARE(w.log_text(),
                     "Saving output to: " + full_path("b.exe") +
                         "\nOriginal size: 1\nERROR: " + QString::fromStdString(reason));
            QCOMPARE(hint->isVisible(), c.hint);
            if (c.hint) {
                QCOMPARE(hint->text(), QStringLiteral("Free some disk space and try again."));
                QVERIFY(hint->width() >= hint->sizeHint().width());
            }
            QVERIFY(w.run("notes.txt", "b"));  // refused before any run
            QVERIFY(!hint->isVisible());
        }
    }

    // Also the panel's size: 15 whole lines, and 60 characters on one line
    // beside the scroll bar.
    void log_shows_its_end_after_every_run() {
        Window w([](const fs::path&, const fs::path&, const LogSink& log, const RunHooks&) {
            log(std::string(60, 'x'));
            for (int i = 0; i < 40; ++i) {
                log("Chunk pattern 0, size " + std::to_string(i));
            }
        });
        QVERIFY(w.ready());
        QScrollBar* bar = w.log->verticalScrollBar();
        const QString short_out = QDir::rootPath() + "b";  // every line fits the panel's width
        QVERIFY(w.run("a.zuv", short_out));
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(bar->pageStep(), 15);
        QCOMPARE(w.log->horizontalScrollBar()->maximum(), 0);  // the wide line fits

        bar->setValue(0);  // the user scrolls back up
        QVERIFY(w.run("a.zuv", short_out));
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(w.log->lines().count(), 2 * (1 + 41 + 2));
    }

    // What the Windows taskbar button shows of a run, its latest report
    // being `decoded` bytes of an archive of `size`.
    void taskbar_state_follows_the_run_stage() {
        const struct {
            RunStage stage;
            std::uint64_t decoded;
            std::uint64_t size;
            TaskbarState shown;
        } cases[] = {
            {RunStage::running, 0, 1000, {TaskbarMode::normal, 0, 1000}},
            {RunStage::running, 370, 1000, {TaskbarMode::normal, 370, 1000}},
            {RunStage::running, 1000, 1000, {TaskbarMode::normal, 1000, 1000}},
            {RunStage::running, 0, 0, {TaskbarMode::normal, 0, 1}},
            {RunStage::cancelling, 370, 1000, {TaskbarMode::paused, 370, 1000}},
            {RunStage::failed, 370, 1000, {TaskbarMode::failed, 370, 1000}},
            {RunStage::succeeded, 1000, 1000, {TaskbarMode::none, 0, 1}},
            {RunStage::idle, 370, 1000, {TaskbarMode::none, 0, 1}},
        };
        for (const auto& c : cases) {
            const TaskbarState shown = taskbar_state(c.stage, {c.size, c.decoded, 1, 0});
            QVERIFY2(shown == c.shown, qPrintable(QStringLiteral("stage %1, %2 of %3")
                                                      .arg(static_cast<int>(c.stage))
                                                      .arg(c.decoded)
                                                      .arg(c.size)));
        }
    }

    // The window keeps its taskbar button up to date: the share decoded,
    // kept as a cancel is honoured and after the run fails; nothing at the
    // next press, refused or not, and nothing after a success.
    void taskbar_follows_the_runs() {
        HeldRun held;
        Window w(held.decompress({Progress{1000, 370, 2, 500}}));
        QVERIFY(w.ready());
        const auto* taskbar =
            w.window_.findChild<TaskbarProgress*>(QStringLiteral("taskbarProgress"));
        QVERIFY(taskbar != nullptr);
        const TaskbarState reached{TaskbarMode::normal, 370, 1000};
        QVERIFY(w.start_held(held));
        QTRY_VERIFY(taskbar->state() == reached);
        w.press_cancel();
        QVERIFY(taskbar->state() == (TaskbarState{TaskbarMode::paused, 370, 1000}));
        QVERIFY(w.wait_idle());
        QVERIFY(taskbar->state() == (TaskbarState{TaskbarMode::failed, 370, 1000}));

        QVERIFY(w.run("notes.txt", "b"));  // refused before any run
        QVERIFY(taskbar->state() == TaskbarState{});

        held.release();
        QVERIFY(w.run("a.zuv", "b"));
        QVERIFY(taskbar->state() == TaskbarState{});
    }

    // At 200 % a 1280x720 screen is 360 logical pixels high, less a
    // taskbar of 24: the window fits there, its log shrinking to a few
    // lines, yet opens with 15 lines of log where there is room.
    void fits_a_small_screen_at_double_scale() {
        constexpr int WORK_AREA_HEIGHT = 720 / 2 - 24;
        Window w;
        QVERIFY(w.ready());
        QCOMPARE(w.log->verticalScrollBar()->pageStep(), 15);
        QVERIFY2(w.window_.minimumSizeHint().height() <= WORK_AREA_HEIGHT,
                 qPrintable(QString::number(w.window_.minimumSizeHint().height())));

        w.window_.resize(w.window_.width(), 0);  // as small as it goes
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(w.window_.height() <= WORK_AREA_HEIGHT);
        QVERIFY(w.log->verticalScrollBar()->pageStep() >= 4);
    }

    // Each browse button fills the input left of it and only that one; a
    // cancelled dialog leaves the typed text alone.
    void browse_buttons_fill_their_own_input_data() {
        QTest::addColumn<bool>("output_row");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("filter");
        QTest::newRow("input, chosen") << false << false << "ZUV Files (*.zuv)";
        QTest::newRow("input, cancelled") << false << true << "ZUV Files (*.zuv)";
        QTest::newRow("output, chosen") << true << false << "EXE Files (*.exe)";
        QTest::newRow("output, cancelled") << true << true << "EXE Files (*.exe)";
    }
    void browse_buttons_fill_their_own_input() {
        QFETCH(bool, output_row);
        QFETCH(bool, cancel);
        QFETCH(QString, filter);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString chosen = dir.filePath(output_row ? "new.exe" : "archive.zuv");
        if (!output_row) {
            write_file(chosen, test::bytes_of("ZUV"));
        }
        Window w;
        QVERIFY(w.ready());
        QTest::keyClicks(w.in, "typed.zuv");
        QTest::keyClicks(w.out, "typed");
        QLineEdit* target = output_row ? w.out : w.in;
        QLineEdit* other = output_row ? w.in : w.out;
        const QString target_before = target->text();
        const QString other_before = other->text();

        QStringList seen_filters;
        answer_next_file_dialog(cancel ? QString() : chosen, seen_filters);
        QTest::mouseClick(output_row ? w.out_browse : w.in_browse, Qt::LeftButton);
        QTRY_VERIFY(!seen_filters.isEmpty());
        QCOMPARE(seen_filters, QStringList(filter));
        QTRY_COMPARE(target->text(), cancel ? target_before : QDir::toNativeSeparators(chosen));
        QCOMPARE(other->text(), other_before);
    }
};

}  // namespace zuv::app

QTEST_MAIN(zuv::app::MainWindowTest)
#include "main_window_test.moc"
