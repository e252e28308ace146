// The window without a mouse: mnemonics, tab order, visible focus, and names
// that tell the two browse buttons apart.
#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <utility>
#include <vector>

#include "window_driver.h"

namespace zuv::app {
using namespace testing;

namespace {

// The widget's picture with all but its outer few pixels blacked out.
QImage border_of(QWidget& widget) {
    constexpr int BORDER = 4;
    QImage picture = widget.grab().toImage();
    QPainter(&picture).fillRect(picture.rect().adjusted(BORDER, BORDER, -BORDER, -BORDER),
                                Qt::black);
    return picture;
}

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

  private slots:
    // Alt plus the underlined letter puts the caret into the field beside.
    void captions_lead_to_their_fields_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::newRow("archive") << "Select .zuv file:"
                                 << "-IN-" << int(Qt::Key_S);
        QTest::newRow("output") << "Save output .exe:"
                                << "-OUT-" << int(Qt::Key_O);
    }
    void captions_lead_to_their_fields() {
        QFETCH(QString, caption);
        QFETCH(QString, field);
        QFETCH(int, key);
        Window w;
        QVERIFY(w.ready());
        const QLabel* label = w.label_reading(caption);
        QVERIFY(label != nullptr);
        auto* input = w.window_.findChild<QWidget*>(field);
        QCOMPARE(label->buddy(), input);
        w.log->setFocus();
        QTest::keyClick(&w.window_, Qt::Key(key), Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget(), input);
    }

    void browse_buttons_have_names_of_their_own() {
        Window w;
        QVERIFY(w.ready());
        QVERIFY(w.in_browse->accessibleName().contains(QLatin1String(".zuv")));
        QVERIFY(w.out_browse->accessibleName().contains(QLatin1String(".exe")));
    }

    // Tab walks the window in reading order, and back again with Shift.
    void tab_order_follows_the_rows() {
        Window w;
        QVERIFY(w.ready());
        const std::vector<QWidget*> order{w.in,         w.in_browse,         w.out,
                                          w.out_browse, w.decompress_button, w.log};
        order.front()->setFocus();
        for (std::size_t i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order[i]);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), order.front());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), order.back());
    }

    // A whole session by keys: Return in the output field starts a run, and
    // Return again, wherever locking the inputs sent the focus, does not
    // cancel it; Escape does. The focus then goes back to the field, where
    // Return starts the next run.
    void runs_start_and_stop_from_the_keyboard() {
        HeldRun held;
        Window w(held.decompress());
        QVERIFY(w.ready());
        w.type_paths("a.zuv", "b");
        w.out->setFocus();
        QTest::keyClick(w.out, Qt::Key_Return);
        QTRY_VERIFY(held.started());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        QTest::qWait(50);  // time for the stand-in to see a cancel
        QVERIFY(!held.saw_cancel());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(w.wait_idle());
        QVERIFY(w.log_text().endsWith(CANCELLED));
        QCOMPARE(QApplication::focusWidget(), w.out);

        held.release();
        QTest::keyClick(w.out, Qt::Key_Return);
        QTRY_VERIFY(w.log_text().endsWith(SUCCESS + full_path("b.exe")));
    }

    // Each element looks different with the focus than without it; the log
    // panel shows it on its border, not only by its caret.
    void focus_shows_on_every_element() {
        Window w;
        QVERIFY(w.ready());
        w.show_folder->show();
        for (QWidget* widget :
             {static_cast<QWidget*>(w.in), static_cast<QWidget*>(w.in_browse),
              static_cast<QWidget*>(w.out), static_cast<QWidget*>(w.out_browse),
              static_cast<QWidget*>(w.decompress_button), static_cast<QWidget*>(w.show_folder),
              static_cast<QWidget*>(w.log)}) {
            w.window_.setFocus();
            QTRY_VERIFY(!widget->hasFocus());
            const QImage without = widget->grab().toImage();
            widget->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(widget->hasFocus());
            QVERIFY2(widget->grab().toImage() != without, qPrintable(widget->objectName()));
        }
        w.window_.setFocus();
        QTRY_VERIFY(!w.log->hasFocus());
        const QImage without = border_of(*w.log);
        w.log->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(w.log->hasFocus());
        QVERIFY(border_of(*w.log) != without);
    }

    // Screen readers meet a window, not a pane, and a name on the log and on
    // each part of the progress display.
    void screen_readers_find_the_window_and_names() {
        Window w;
        QVERIFY(w.ready());
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&w.window_);
        QVERIFY(window != nullptr);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("ZUV Decompressor"));
        for (QWidget* widget : {static_cast<QWidget*>(w.log), static_cast<QWidget*>(w.progress),
                                static_cast<QWidget*>(w.progress_details)}) {
            QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(widget->objectName()));
        }
    }

    // Screen readers read the log as text: a line or a word at a time, with
    // the caret and the selection as offsets into the whole of it, in UTF-16
    // units beyond ASCII too.
    void screen_readers_read_the_log() {
        LogPanel log;
        log.write(QStringLiteral("Saving output to: b.exe\nOriginal size: 1"));
        log.write(QStringLiteral("ERROR: Ünïcode 𝄞 here"));
        QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(&log);
        QVERIFY(panel != nullptr && panel->state().readOnly && panel->state().multiLine);
        QAccessibleTextInterface* text = panel->textInterface();
        QVERIFY(text != nullptr);
        QCOMPARE(text->characterCount(), log.text().size());
        QCOMPARE(text->text(0, text->characterCount()), log.text());

        const int second = static_cast<int>(log.text().indexOf(QLatin1String("Original")));
        const int third = static_cast<int>(log.text().indexOf(QLatin1String("ERROR")));
        int start = 0;
        int end = 0;
        QCOMPARE(text->textAtOffset(second + 3, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("Original size: 1"));
        QCOMPARE(std::pair(start, end), std::pair(second, third - 1));
        QCOMPARE(text->textBeforeOffset(second, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("Saving output to: b.exe"));
        QCOMPARE(text->textAfterOffset(second, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("ERROR: Ünïcode 𝄞 here"));
        QCOMPARE(end, text->characterCount());
        QCOMPARE(text->textAtOffset(second + 3, QAccessible::WordBoundary, &start, &end),
                 QStringLiteral("Original"));
        QCOMPARE(
            text->textAtOffset(text->characterCount() - 2, QAccessible::WordBoundary, &start, &end),
            QStringLiteral("here"));

        text->setCursorPosition(second + 2);
        QCOMPARE(log.caret(), (LogPosition{1, 2}));
        QCOMPARE(text->selectionCount(), 0);
        text->setSelection(0, third, text->characterCount());
        QCOMPARE(log.selected_text(), QStringLiteral("ERROR: Ünïcode 𝄞 here"));
        log.select_all();
        text->selection(0, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(0, text->characterCount()));
    }
};

}  // namespace zuv::app

QTEST_MAIN(zuv::app::KeyboardTest)
#include "keyboard_test.moc"
