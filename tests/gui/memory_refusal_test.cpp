// Memory refused to the window during a run, wherever it is asked for (the
// decoder's threads, the log's queue, the log panel's blocks of text): the
// run restores the file or fails with the memory error and keeps the old
// one, nothing is left beside it, and the window goes on to the next run.
// And refused as the log panel unpacks an old block of its text to paint
// it, move in it or read it to a screen reader: the panel goes on.
#include <QAccessible>
#include <QDir>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "log_panel.h"
#include "refused_allocation.h"
#include "window_driver.h"

namespace zuv::app {
namespace {

using namespace testing;

const QString MEMORY_ERROR = QStringLiteral("ERROR: Not enough memory to restore the archive");

}  // namespace

class MemoryRefusalTest : public QObject {
    Q_OBJECT

  private slots:
    void every_refusal_ends_the_run_cleanly() {
        // Enough lines that the log panel takes a new block of text every
        // few runs, and a chunk that the decoder takes buffers for.
        const Bytes large = test::code_like_bytes(std::size_t{2} << 20, 9);
        std::vector<test::Record> records(20000, test::chunk(0, test::bytes_of("8 bytes.")));
        records.push_back(test::chunk(3, large));
        Bytes plain;
        for (std::size_t i = 0; i + 1 < records.size(); ++i) {
            const Bytes part = test::bytes_of("8 bytes.");
            plain.insert(plain.end(), part.begin(), part.end());
        }
        plain.insert(plain.end(), large.begin(), large.end());
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("in.zuv"));
        const QString out = dir.filePath(QStringLiteral("out.exe"));
        write_file(archive, test::build_archive(records));
        const Bytes old = test::bytes_of("old");
        const QStringList names = {QStringLiteral("in.zuv"), QStringLiteral("out.exe")};

        Window window;
        QVERIFY(window.run(archive, out));
        test::refuse_large_allocation(0);
        QVERIFY(window.run(archive, out));
        const std::uint64_t asked = test::large_allocations();
        QCOMPARE_GT(asked, 0U);
        unsigned failed = 0;
        for (std::uint64_t refused = 1; refused <= asked + 4; ++refused) {
            write_file(out, old);
            test::refuse_large_allocation(refused);
            QVERIFY(window.run(archive, out));
            test::refuse_large_allocation(0);
            const Bytes now = read_file(out);
            QVERIFY2(now == plain || now == old, qPrintable(QString::number(refused)));
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), names);
            const QString last = window.log->line(window.log->lines().count() - 1);
            if (last.startsWith(QStringLiteral("ERROR:"))) {
                QCOMPARE(last, MEMORY_ERROR);
            }
            failed += now == old ? 1 : 0;
        }
        QCOMPARE_GT(failed, 0U);
        // The window is as usable as before.
        QVERIFY(window.run(archive, out));
        QCOMPARE(read_file(out), plain);
        QCOMPARE(window.log->line(window.log->lines().count() - 1), out);
    }

    void an_old_block_refused_memory_leaves_the_panel_going() {
        LogPanel log;
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        // Some dozen packed blocks: more than the panel keeps unpacked.
        for (int i = 0; i < 120'000; ++i) {
            log.write(QStringLiteral("Chunk pattern %1, size %2").arg(i % 8).arg(i));
        }
        const QString first = QStringLiteral("Chunk pattern 0, size 0");
        QAccessibleTextInterface* text =
            QAccessible::queryAccessibleInterface(&log)->textInterface();
        const qsizetype last = log.lines().count() - 1;
        unsigned placeholders = 0;
        for (std::uint64_t refused = 1; refused <= 6; ++refused) {
            // Lines far from the first, so that its block is packed again.
            for (qsizetype step = 1; step <= 8; ++step) {
                static_cast<void>(log.line(last - step * 10'000));
            }
            test::refuse_large_allocation(refused);
            const QString shown = log.line(0);
            log.verticalScrollBar()->setValue(0);
            log.viewport()->repaint();
            int start = 0;
            int end = 0;
            static_cast<void>(text->textAtOffset(3, QAccessible::LineBoundary, &start, &end));
            static_cast<void>(text->text(0, 100));
            text->setCursorPosition(5);
            log.setFocus();
            QTest::keyClick(&log, Qt::Key_Right, Qt::ShiftModifier);
            log.copy();
            test::refuse_large_allocation(0);
            QVERIFY(!shown.isEmpty());
            placeholders += shown == first ? 0 : 1;
            QCOMPARE(log.line(0), first);
        }
        QCOMPARE_GT(placeholders, 0U);
        // Unpacked again, every answer is whole.
        text->setCursorPosition(0);
        int start = -1;
        int end = -1;
        QCOMPARE(text->textAtOffset(0, QAccessible::LineBoundary, &start, &end), first);
    }
};

}  // namespace zuv::app

QTEST_MAIN(zuv::app::MemoryRefusalTest)
#include "memory_refusal_test.moc"
