// "Restore here", the verb on a .zuv file's context menu: the window's
// command line, the output it names beside the archive, and the question
// before it replaces a file.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "command_line.h"
#include "window_driver.h"

namespace zuv::app {
namespace {

using namespace testing;

// Answers every question box that comes up while it lives with `answer`,
// noting what each asked and which button it offered by default.
class Answerer {
  public:
    // The question box is modal, so the call that opens it does not return until it is answered.
    // The timer still fires in the box's own event loop and clicks from there, up to 10 ms after
    // the box appears. An Answerer must therefore exist before the call that may ask; one made
    // afterwards would never get its turn.
    explicit Answerer(QMessageBox::StandardButton answer) {
        poll_.setInterval(10);
        QObject::connect(&poll_, &QTimer::timeout, [this, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                // No modal widget, or one that is not a message box: leave it alone and look again
                // at the next tick.
                return;
            }
            // Everything is noted before the click, because the click closes the box. The box must
            // offer `answer` among its buttons: button() returns null for one it lacks, and
            // click() would then be called on nothing.
            asked.append(box->text());
            buttons = box->standardButtons();
            default_button = box->standardButton(box->defaultButton());
            box->button(answer)->click();
        });
        poll_.start();
    }

    // Grows by one entry per box, so comparing it with a list checks both the wording and how many
    // questions came up. The two fields below keep only the last box's values.
    QStringList asked;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;

  private:
    // Declared last and so destroyed first: the lambda, which holds `this`, cannot run once the
    // fields it writes to are gone.
    QTimer poll_;
};

// An archive of `plain` as one stored chunk, written at `path`.
void write_archive(const QString& path, const Bytes& plain) {
    // The second argument is the original size the archive states, here the full length of
    // `plain`, since the single chunk of pattern 0 holds all of it.
    write_file(path, test::build_archive({test::chunk(0, plain)},
                                         static_cast<std::uint32_t>(plain.size())));
}

}  // namespace

// Qt Test runs a slot once for each row of its `_data` partner, so every row gets its own parser,
// or its own folder and window, and nothing carries over between rows.
class RestoreHereTest : public QObject {
    Q_OBJECT

  private slots:
    // Rows open and close windows one after another; the last one closing must not make the
    // application quit while later rows still need the event loop.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void reads_the_command_line_data() {
        QTest::addColumn<QStringList>("arguments");
        // The action travels as a plain int, which QCOMPARE can print on a mismatch without any
        // help for the enum.
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("archive");
        const auto nothing = static_cast<int>(StartRequest::Action::nothing);
        const auto show_archive = static_cast<int>(StartRequest::Action::show_archive);
        const auto restore_here = static_cast<int>(StartRequest::Action::restore_here);
        const auto help = static_cast<int>(StartRequest::Action::help);
        const auto version = static_cast<int>(StartRequest::Action::version);
        const auto misuse = static_cast<int>(StartRequest::Action::misuse);
        const QString program = QStringLiteral("zuv_decompressor");
        QTest::newRow("no argument") << QStringList{program} << nothing << "";
        QTest::newRow("an archive")
            << QStringList{program, "C:\\in\\a.zuv"} << show_archive << "C:\\in\\a.zuv";
        QTest::newRow("an archive, then more")
            << QStringList{program, "a.zuv", "b"} << misuse << "";
        // An empty argument alone counts as no argument, while after --restore-here it is a
        // misuse, because that option has nothing to work on without a file.
        QTest::newRow("an empty archive") << QStringList{program, ""} << nothing << "";
        QTest::newRow("restore here") << QStringList{program, "--restore-here", "C:\\in\\a.zuv"}
                                      << restore_here << "C:\\in\\a.zuv";
        QTest::newRow("restore here, then more")
            << QStringList{program, "--restore-here", "a.zuv", "b.zuv"} << misuse << "";
        QTest::newRow("restore here alone")
            << QStringList{program, "--restore-here"} << misuse << "";
        QTest::newRow("restore here, empty archive")
            << QStringList{program, "--restore-here", ""} << misuse << "";
        QTest::newRow("restore here after an archive")
            << QStringList{program, "a.zuv", "--restore-here"} << misuse << "";
        QTest::newRow("help") << QStringList{program, "--help"} << help << "";
        QTest::newRow("help after nothing else") << QStringList{program, "-h"} << help << "";
        QTest::newRow("version") << QStringList{program, "--version"} << version << "";
        QTest::newRow("version, as the console asks it")
            << QStringList{program, "-V"} << version << "";
        QTest::newRow("version, as Qt asked it") << QStringList{program, "-v"} << version << "";
        QTest::newRow("an unknown option")
            << QStringList{program, "--bogus", "a.zuv"} << misuse << "";
        // After "--" nothing is read as an option, so "--help.zuv" arrives as the archive's name.
        QTest::newRow("-- before an archive that looks like an option")
            << QStringList{program, "--", "--help.zuv"} << show_archive << "--help.zuv";
    }
    void reads_the_command_line() {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, archive);
        QCommandLineParser parser;
        // Help, version and misuse come back as values like the rest, so a row can compare them
        // and the test process goes on.
        const StartRequest start = read_command_line(parser, arguments);
        QCOMPARE(static_cast<int>(start.action), action);
        QCOMPARE(start.archive, archive);
        // A misuse says what is wrong; nothing else has a problem.
        QCOMPARE(start.problem.isEmpty(), action != static_cast<int>(StartRequest::Action::misuse));
    }

    // The output goes beside the archive, named after it; nothing is asked
    // where no file stands there. An archive without ".zuv" is refused by
    // the usual checks, its output named after its whole name.
    void restores_beside_the_archive_data() {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<bool>("relative");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("restores");
        QTest::newRow("absolute") << "in.zuv" << false << "in.exe" << true;
        QTest::newRow("relative, in a subfolder") << "sub/in.zuv" << true << "sub/in.exe" << true;
        QTest::newRow("suffix in capitals") << "Setup.ZUV" << false << "Setup.exe" << true;
        QTest::newRow("dots in the name") << "my.prog.zuv" << false << "my.prog.exe" << true;
        // Only the last suffix is dropped and ".exe" is not doubled: "setup.exe.zuv" gives
        // "setup.exe", while "data.bin" keeps its whole name and gives "data.bin.exe".
        QTest::newRow(".exe before .zuv") << "setup.exe.zuv" << false << "setup.exe" << true;
        QTest::newRow("no .zuv suffix") << "data.bin" << false << "data.bin.exe" << false;
    }
    void restores_beside_the_archive() {
        QFETCH(QString, archive);
        QFETCH(bool, relative);
        QFETCH(QString, output);
        QFETCH(bool, restores);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
        const Bytes plain = test::code_like_bytes(3000);
        write_archive(dir.filePath(archive), plain);
        const QString previous_folder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        // The current folder belongs to the whole process, and a failing QVERIFY returns early, so
        // a guard puts it back. Being declared after `dir`, it runs before the temporary folder is
        // deleted, which Windows would refuse for a current folder.
        const auto back = qScopeGuard([&previous_folder] { QDir::setCurrent(previous_folder); });
        // The expected paths are absolute in the relative row too: "sub/in.zuv" must show up in
        // the input field joined to the current folder.
        const QString in_path = QDir::toNativeSeparators(QDir::current().filePath(archive));
        const QString out_path = QDir::toNativeSeparators(QDir::current().filePath(output));

        Window w;
        QVERIFY(w.ready());
        // No question is expected here. If one came up, this would answer it, and the check of
        // `asked` would fail instead of the test hanging on an open box.
        Answerer answerer(QMessageBox::No);
        w.window_.restore_here(relative ? archive : dir.filePath(archive));
        QCOMPARE(w.in->text(), in_path);
        QCOMPARE(w.out->text(), out_path);
        QVERIFY(w.wait_idle());
        QCOMPARE(answerer.asked, QStringList());
        if (!restores) {
            QCOMPARE(w.log_text(), QStringLiteral("ERROR: Please select a valid .zuv file."));
            QVERIFY(!QFile::exists(out_path));
            return;
        }
        // Only the first and last lines are compared; the decoder's own lines stand between them.
        QVERIFY(w.log_text().startsWith("Saving output to: " + out_path + "\n"));
        QVERIFY(w.log_text().endsWith("\n" + SUCCESS + out_path));
        QVERIFY(read_file(out_path) == plain);
    }

    // A file at the output is replaced only on "Yes"; "No" starts nothing
    // and leaves the fields for the user to choose another name.
    void asks_before_replacing_a_file_data() {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("yes") << QMessageBox::Yes;
        QTest::newRow("no") << QMessageBox::No;
    }
    void asks_before_replacing_a_file() {
        QFETCH(QMessageBox::StandardButton, answer);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The two contents differ, so reading the output back tells whether it was replaced or
        // kept.
        const Bytes plain = test::code_like_bytes(3000);
        const Bytes old = test::bytes_of("the old program");
        const QString in_path = QDir::toNativeSeparators(dir.filePath("in.zuv"));
        const QString out_path = QDir::toNativeSeparators(dir.filePath("in.exe"));
        write_archive(in_path, plain);
        write_file(out_path, old);

        Window w;
        QVERIFY(w.ready());
        Answerer answerer(answer);
        w.window_.restore_here(in_path);
        // Checked straight after the call, as restore_here returns only once the question is
        // answered. The box names the file without its folder.
        QCOMPARE(answerer.asked, QStringList(QStringLiteral("Replace the file “in.exe”?")));
        QCOMPARE(answerer.buttons, QMessageBox::Yes | QMessageBox::No);
        // With "No" as the default, pressing Enter without reading does not replace the file.
        QCOMPARE(answerer.default_button, QMessageBox::No);
        QVERIFY(w.wait_idle());
        if (answer == QMessageBox::Yes) {
            QVERIFY(w.log_text().endsWith("\n" + SUCCESS + out_path));
            QVERIFY(read_file(out_path) == plain);
            return;
        }
        // An empty log shows that not even the "Saving output to" line was written, so the run
        // never began.
        QCOMPARE(w.log_text(), QString());
        QVERIFY(read_file(out_path) == old);
        QCOMPARE(w.in->text(), in_path);
        QCOMPARE(w.out->text(), out_path);
        // The window takes its activation back itself: without a window
        // manager to hand it back, the keyboard would reach nothing.
        QTRY_COMPARE(QApplication::focusWidget(), w.out);
    }
};

}  // namespace zuv::app

// Creates the QApplication that the windows and the timer need, then runs the slots. The moc
// include after it is required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(zuv::app::RestoreHereTest)
#include "restore_here_test.moc"
