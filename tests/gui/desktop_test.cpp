// The window's dealings with the desktop around it: the browse dialogs,
// files dragged in, the output's folder, and how the log shows outcomes.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <functional>
#include <vector>

#include "window_driver.h"

namespace zuv::app {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Stands in for the file dialogs: notes each request and answers with the
// next of `answers` (an empty answer is a cancelled dialog).
struct FakeDialogs {
    std::vector<PathRequest> requests;
    QStringList answers;
    Desktop desktop() {
        return {[this](QWidget*, const PathRequest& request) {
                    requests.push_back(request);
                    return answers.isEmpty() ? QString() : answers.takeFirst();
                },
                {}};
    }
};

DecompressFn instant_success() {
    return [](const fs::path&, const fs::path&, const LogSink& log, const RunHooks&) {
        log("Decompression complete!");
    };
}

DecompressFn instant_failure() {
    return [](const fs::path&, const fs::path&, const LogSink&, const RunHooks&) {
        throw Error(zuv::ErrorKind::corrupt, "Chunk hash mismatch");
    };
}

// Drags `urls` over `target` and drops them there if the drag is taken.
bool drop_urls(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint centre = target->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// The reason for a refused drop shown at the pointer, if any.
QString shown_refusal(const QWidget& window) {
    for (const QLabel* note : window.findChildren<QLabel*>(QStringLiteral("dropRefusal"))) {
        if (note->isVisible()) {
            return note->text();
        }
    }
    return {};
}

// A path that is absolute on either platform: from / on Linux, from the system
// drive's root on Windows, where a path from / would gain the current drive.
QString absolute(const char* relative) { return QDir::rootPath() + QLatin1String(relative); }

}  // namespace

class DesktopTest : public QObject {
    Q_OBJECT

  private slots:
    // With the output field empty, the save dialog proposes the archive's
    // name as an .exe in the archive's folder; otherwise it starts from the
    // field.
    void save_dialog_starts_from_the_archive_data() {
        QTest::addColumn<QString>("in_text");
        QTest::addColumn<QString>("out_text");
        QTest::addColumn<QString>("start");
        QTest::newRow("archive only")
            << absolute("data/set/game.ZUV") << "" << absolute("data/set/game.exe");
        QTest::newRow("archive with two dots")
            << absolute("d/a.b.zuv") << "" << absolute("d/a.b.exe");
        QTest::newRow("output typed") << "/d/game.zuv"
                                      << "/e/out.exe"
                                      << "/e/out.exe";
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "";
    }
    void save_dialog_starts_from_the_archive() {
        QFETCH(QString, in_text);
        QFETCH(QString, out_text);
        QFETCH(QString, start);
        FakeDialogs dialogs;
        Window w(instant_success(), dialogs.desktop());
        QVERIFY(w.ready());
        w.type_paths(in_text, out_text);
        QTest::mouseClick(w.out_browse, Qt::LeftButton);
        QCOMPARE(dialogs.requests.size(), 1U);
        const PathRequest& request = dialogs.requests.front();
        QCOMPARE(request.kind, PathRequest::Kind::Save);
        QCOMPARE(request.start, start);
        QCOMPARE(request.filter, QStringLiteral("EXE Files (*.exe)"));
        // Cancelled: neither field changes.
        QCOMPARE(w.in->text(), in_text);
        QCOMPARE(w.out->text(), out_text);
    }

    // The open dialog returns to the folder of the archive last chosen in
    // it, whatever the field holds since; a cancelled dialog changes nothing.
    void open_dialog_returns_to_the_last_folder() {
        FakeDialogs dialogs;
        dialogs.answers = {absolute("first/place/one.zuv"), "", absolute("second/two.zuv")};
        Window w(instant_success(), dialogs.desktop());
        QVERIFY(w.ready());
        type_into(w.in, "typed.zuv");

        QTest::mouseClick(w.in_browse, Qt::LeftButton);
        QCOMPARE(w.in->text(), absolute("first/place/one.zuv"));
        w.in->clear();
        type_into(w.in, "elsewhere/x.zuv");
        QTest::mouseClick(w.in_browse, Qt::LeftButton);
        QCOMPARE(w.in->text(), QStringLiteral("elsewhere/x.zuv"));
        QTest::mouseClick(w.in_browse, Qt::LeftButton);
        QCOMPARE(w.in->text(), absolute("second/two.zuv"));

        QCOMPARE(dialogs.requests.size(), 3U);
        QCOMPARE(dialogs.requests[0].kind, PathRequest::Kind::Open);
        QCOMPARE(dialogs.requests[0].filter, QStringLiteral("ZUV Files (*.zuv)"));
        QCOMPARE(dialogs.requests[0].start, QStringLiteral("typed.zuv"));
        QCOMPARE(dialogs.requests[1].start, absolute("first/place"));
        QCOMPARE(dialogs.requests[2].start, absolute("first/place"));
        QCOMPARE(w.out->text(), QString());
    }

    void dropped_files_go_to_their_field_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("in_after");
        QTest::addColumn<QString>("out_after");
        QTest::addColumn<QString>("why");  // the refusal shown at the pointer
        const QStringList archive{"/d/game.zuv"};
        const QString not_an_archive = QStringLiteral("Only a .zuv file can be dropped here.");
        QTest::newRow("archive on the window") << "" << archive << true << "/d/game.zuv"
                                               << "o"
                                               << "";
        QTest::newRow("archive on its field") << "-IN-" << archive << true << "/d/game.zuv"
                                              << "o"
                                              << "";
        QTest::newRow("archive in capitals on the log")
            << "-LOG-" << QStringList{"/d/G.ZUV"} << true << "/d/G.ZUV"
            << "o"
            << "";
        QTest::newRow("file on the output field")
            << "-OUT-" << QStringList{"/d/new.exe"} << true << "i.zuv"
            << "/d/new.exe"
            << "";
        QTest::newRow("archive on the output field")
            << "-OUT-" << archive << false << "i.zuv"
            << "o"
            << "This is an archive; please drop it on the archive field.";
        QTest::newRow("other file on the archive field")
            << "-IN-" << QStringList{"/d/game.zip"} << false << "i.zuv"
            << "o" << not_an_archive;
        QTest::newRow("other file on the window")
            << "" << QStringList{"/d/notes.txt"} << false << "i.zuv"
            << "o" << not_an_archive;
        QTest::newRow("two archives")
            << "-IN-" << QStringList{"/d/a.zuv", "/d/b.zuv"} << false << "i.zuv"
            << "o"
            << "";
        QTest::newRow("folder on the output field")
            << "-OUT-" << QStringList{QDir::tempPath()} << false << "i.zuv"
            << "o"
            << "A folder cannot be the output; please drop a file.";
    }
    void dropped_files_go_to_their_field() {
        QFETCH(QString, target);
        QFETCH(QStringList, files);
        QFETCH(bool, taken);
        QFETCH(QString, in_after);
        QFETCH(QString, out_after);
        QFETCH(QString, why);
        Window w(instant_success());
        QVERIFY(w.ready());
        w.type_paths("i.zuv", "o");
        QList<QUrl> urls;
        for (const QString& file : files) {
            urls.append(QUrl::fromLocalFile(file));
        }
        QWidget* widget = target.isEmpty() ? &w.window_ : w.window_.findChild<QWidget*>(target);
        QCOMPARE(drop_urls(widget, urls), taken);
        // A dropped path is written as the platform writes paths.
        QCOMPARE(w.in->text(), QDir::toNativeSeparators(in_after));
        QCOMPARE(w.out->text(), QDir::toNativeSeparators(out_after));
        QCOMPARE(shown_refusal(w.window_), why);
    }

    // The reason stands close by the pointer wherever it is, not where the
    // drag came in, and goes after the drop.
    void a_refusal_follows_the_pointer_and_goes_with_the_drop() {
        Window w(instant_success());
        QVERIFY(w.ready());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QStringLiteral("/d/notes.txt"))});
        for (const QPoint at : {QPoint(5, 5), QPoint(60, 8)}) {
            QDragEnterEvent over(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(w.in, &over);
            QVERIFY(!over.isAccepted());
            auto* note = w.in->findChild<QLabel*>(QStringLiteral("dropRefusal"));
            QVERIFY(note->isVisible());
            const QPoint from_pointer = note->pos() - w.in->mapToGlobal(at);
            QVERIFY2(
                from_pointer.manhattanLength() <= 60,
                qPrintable(QStringLiteral("%1, %2").arg(from_pointer.x()).arg(from_pointer.y())));
        }
        // Qt hands no drop to a widget that refused the drag: the reason
        // goes a moment after the drag stops.
        QDropEvent drop(QPoint(60, 8), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.in, &drop);
        QTRY_COMPARE_WITH_TIMEOUT(shown_refusal(w.window_), QString(), 4000);
    }

    void text_that_is_no_file_is_refused() {
        Window w(instant_success());
        QVERIFY(w.ready());
        QMimeData data;
        data.setText(QStringLiteral("/d/game.zuv"));
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.in, &enter);
        QVERIFY(!enter.isAccepted());
    }

    void drops_wait_for_the_run_to_end() {
        HeldRun held;
        Window w(held.decompress());
        QVERIFY(w.ready());
        QVERIFY(w.start_held(held));
        QVERIFY(!drop_urls(&w.window_, {QUrl::fromLocalFile("/d/game.zuv")}));
        QCOMPARE(w.in->text(), QStringLiteral("a.zuv"));
        held.release();
        QVERIFY(w.wait_idle());
    }

    // The second click of a double-click on "Browse..." does not land in
    // the dialog the first one opened; a click after the double-click
    // interval does.
    void a_double_click_on_browse_opens_one_dialog() {
        QPushButton in_dialog;
        in_dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&in_dialog));
        int dialog_clicks = 0;
        QObject::connect(&in_dialog, &QPushButton::clicked, [&] { ++dialog_clicks; });
        int dialogs = 0;
        Desktop desktop;
        desktop.choose_path = [&](QWidget*, const PathRequest&) {
            ++dialogs;
            QTest::mouseClick(&in_dialog, Qt::LeftButton);  // the double-click's second
            return QString();
        };
        Window w(instant_success(), desktop);
        QVERIFY(w.ready());
        QTest::mouseClick(w.in_browse, Qt::LeftButton);
        QCOMPARE(dialogs, 1);
        QCOMPARE(dialog_clicks, 0);
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        QTest::mouseClick(&in_dialog, Qt::LeftButton);
        QCOMPARE(dialog_clicks, 1);
    }

    // Shown after a success only; shows the restored file in the file
    // manager, and logs a failure the file manager reports.
    void show_in_folder_shows_the_restored_file() {
        QStringList shown;
        bool opens = true;
        Desktop desktop;
        desktop.show_in_folder = [&](const QString& file, QObject*,
                                     const std::function<void(const QString&)>& failed) {
            shown.append(file);
            if (!opens) {
                failed(QStringLiteral("no program to open folders is set up"));
            }
        };
        bool fail = false;
        Window w(
            [&fail](const fs::path&, const fs::path&, const LogSink&, const RunHooks&) {
                if (fail) {
                    throw Error(zuv::ErrorKind::corrupt, "Chunk hash mismatch");
                }
            },
            desktop);
        QVERIFY(w.ready());
        QVERIFY(w.run("a.zuv", absolute("some/where/b")));
        QVERIFY(w.show_folder->isVisible());
        QTest::mouseClick(w.show_folder, Qt::LeftButton);
        const QFileInfo restored(absolute("some/where/b.exe"));
        QCOMPARE(shown, QStringList(restored.absoluteFilePath()));

        // A double-click opens one, and fails once.
        opens = false;
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        QTest::mouseClick(w.show_folder, Qt::LeftButton);
        QTest::mouseClick(w.show_folder, Qt::LeftButton);
        QCOMPARE(shown.size(), 2);
        const QString failure = "ERROR: Could not open the folder " +
                                QDir::toNativeSeparators(restored.absolutePath()) +
                                ": no program to open folders is set up";
        QVERIFY(w.log_text().endsWith("\n" + failure));
        QCOMPARE(w.log_text().count(failure), 1);

        fail = true;
        QVERIFY(w.run("a.zuv", "/else/c"));
        QVERIFY(w.show_folder->isHidden());
    }

    // xdg-open starts even where no file manager takes a folder, and only
    // its exit status tells: the window waits for it and logs the failure.
    void a_file_manager_that_fails_later_is_reported() {
#ifdef Q_OS_WIN
        QSKIP("Explorer's exit status tells nothing; only a failed start can be seen");
#else
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString opener = dir.filePath("xdg-open");
        // Leaves a mark, so the test knows the window asked it.
        write_file(opener, test::bytes_of("#!/bin/sh\ntouch \"$0.ran\"\nexit 3\n"));
        QVERIFY(QFile::setPermissions(opener, QFile::ReadOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.path()) + ':' + path);
        Window w(instant_success());
        QVERIFY(w.ready());
        QVERIFY(w.run("a.zuv", dir.filePath("b")));
        QTest::mouseClick(w.show_folder, Qt::LeftButton);
        QTRY_VERIFY(w.log_text().endsWith("\nERROR: Could not open the folder " + dir.path() +
                                          ": no program to open folders is set up"));
        QVERIFY(QFile::exists(opener + ".ran"));
        qputenv("PATH", path);
#endif
    }

    // xdg-open may wait for the file manager: the window closes without
    // waiting for it or ending it, and says nothing of it.
    void an_opener_still_waiting_outlives_the_window() {
#ifdef Q_OS_WIN
        QSKIP("Explorer is started detached");
#else
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString opener = dir.filePath("xdg-open");
        write_file(opener, test::bytes_of("#!/bin/sh\nsleep 1\ntouch \"$0.done\"\n"));
        QVERIFY(QFile::setPermissions(opener, QFile::ReadOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.path()) + ':' + path);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Destroyed while process")));
        {
            Window w(instant_success());
            QVERIFY(w.ready());
            QVERIFY(w.run("a.zuv", dir.filePath("b")));
            QTest::mouseClick(w.show_folder, Qt::LeftButton);
            QVERIFY(w.window_.close());
        }
        QVERIFY(!QFile::exists(opener + ".done"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(opener + ".done"), 10'000);
        qputenv("PATH", path);
#endif
    }

    // Outcome lines stand out; the text stays exactly the lines.
    void outcomes_stand_out_in_the_log() {
        bool fail = false;
        Window w([&fail](const fs::path&, const fs::path&, const LogSink& log, const RunHooks&) {
            log("Original size: 1");
            if (fail) {
                throw Error(zuv::ErrorKind::corrupt, "Chunk hash mismatch");
            }
        });
        QVERIFY(w.ready());
        QVERIFY(w.run("a.zuv", "b"));
        fail = true;
        QVERIFY(w.run("a.zuv", "b"));
        const QString saving = "Saving output to: " + full_path("b.exe");
        QCOMPARE(w.log_text(), saving + "\nOriginal size: 1\n" + SUCCESS + full_path("b.exe") +
                                   "\n" + saving +
                                   "\nOriginal size: 1\nERROR: Chunk hash mismatch");
        const QColor plain = w.log->colour_of(0);
        const QColor success = w.log->colour_of(2);
        const QColor error = w.log->colour_of(6);
        QCOMPARE(w.log->colour_of(1), plain);
        QCOMPARE(w.log->colour_of(3), success);
        QCOMPARE(w.log->colour_of(4), plain);
        QVERIFY(success != plain);
        QVERIFY(error != plain);
        QVERIFY(error != success);
        QVERIFY(error.red() > error.green());
        QVERIFY(success.green() > success.red());
    }

    // The log's own selection: Shift with the arrow keys, the mouse, and
    // Ctrl+C for what is selected.
    void the_log_selects_and_copies_by_keys_and_mouse() {
        LogPanel log;
        log.write("first line\nsecond line\nthird");
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        log.setFocus();
        QTest::keyClick(&log, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(&log, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(&log, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClick(&log, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(log.selected_text(), QStringLiteral("first line\nsecond lin"));
        QTest::keyClick(&log, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("first line\nsecond lin"));
        QTest::keyClick(&log, Qt::Key_Right);  // without Shift: no selection
        QCOMPARE(log.selected_text(), QString());

        // From the start of the second line to beyond the end of the third.
        QWidget* area = log.viewport();
        const auto middle_of_line = [&log](int line) {
            return (2 * line + 1) * log.fontMetrics().lineSpacing() / 2;
        };
        QTest::mousePress(area, Qt::LeftButton, {}, QPoint(1, middle_of_line(1)));
        QTest::mouseMove(area, QPoint(area->width() - 2, middle_of_line(2)));
        QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(area->width() - 2, middle_of_line(2)));
        QCOMPARE(log.selected_text(), QStringLiteral("second line\nthird"));
    }

    // Lines added after Ctrl+A stay out of the selection.
    void a_selection_keeps_to_the_lines_it_covered() {
        Window w(instant_failure());
        QVERIFY(w.ready());
        QVERIFY(w.run("a.zuv", "b"));
        const QString first_run = w.log_text();
        w.log->setFocus();
        QTest::keyClick(w.log, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(w.log->selected_text(), first_run);

        QVERIFY(w.run("a.zuv", "b"));
        QVERIFY(w.log_text().length() > first_run.length());
        QCOMPARE(w.log->selected_text(), first_run);
    }
};

}  // namespace zuv::app

QTEST_MAIN(zuv::app::DesktopTest)
#include "desktop_test.moc"
