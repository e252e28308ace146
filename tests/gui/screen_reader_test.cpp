// What a screen reader learns of the window beyond names and focus: its
// heading, that a run keeps it busy, and how the run ended, spoken without
// the focus moving.
#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <stdexcept>
#include <vector>

#include "window_driver.h"

namespace zuv::app {
namespace {

namespace fs = std::filesystem;
using namespace testing;

bool is_busy(QWidget& window) {
    return QAccessible::queryAccessibleInterface(&window)->state().busy;
}

// What a screen reader is given to read, in order: the widgets that take
// the focus, and the notifications that appear. A bridge reads a widget as
// it gets its show event; the offscreen platform has no bridge to listen to.
class Reading : public QObject {
  public:
    Reading() { QApplication::instance()->installEventFilter(this); }
    ~Reading() override { QApplication::instance()->removeEventFilter(this); }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

    struct Item {
        QAccessible::Role role;
        QString name;
    };
    std::vector<Item> items;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool focus = event->type() == QEvent::FocusIn;
        if ((focus || event->type() == QEvent::Show) && watched->isWidgetType()) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(watched);
            if (focus || accessible->role() == QAccessible::Notification) {
                items.push_back({accessible->role(), accessible->text(QAccessible::Name)});
            }
        }
        return false;
    }
};

// A decoder stand-in that ends at once, failing with `error` unless empty.
DecompressFn ending_with(const std::string& error) {
    return [error](const fs::path&, const fs::path&, const LogSink& log, const RunHooks&) {
        log("Original size: 3");
        if (!error.empty()) {
            throw std::runtime_error(error);
        }
    };
}

}  // namespace

class ScreenReaderTest : public QObject {
    Q_OBJECT

  private slots:
    void heading_is_read_as_a_heading() {
        Window w;
        QVERIFY(w.ready());
        QLabel* heading = w.label_reading(QStringLiteral("Mavrel ZUV Decompressor"));
        QVERIFY(heading != nullptr);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(heading);
        QCOMPARE(accessible->role(), QAccessible::Heading);
        QCOMPARE(accessible->text(QAccessible::Name), heading->text());
    }

    // Busy from the start of a run to its end.
    void window_is_busy_while_a_run_goes_on() {
        HeldRun held;
        Window w(held.decompress());
        QVERIFY(w.ready());
        QVERIFY(!is_busy(w.window_));
        QVERIFY(w.start_held(held));
        QVERIFY(is_busy(w.window_));
        held.release();
        QVERIFY(w.wait_idle());
        QVERIFY(!is_busy(w.window_));
    }

    // The closing line appears as a notification, which screen readers speak
    // as it shows, once the focus is back where it was, so that reading the
    // focus does not cut it off; the focus stays there.
    void outcome_is_spoken_after_the_focus_returns_data() {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("success") << "a.zuv"
                                 << ""
                                 << "SUCCESS! Saved to: " + full_path("b.exe");
        QTest::newRow("failure") << "a.zuv"
                                 << "Chunk 1 does not match its checksum"
                                 << "ERROR: Chunk 1 does not match its checksum";
        QTest::newRow("refused path") << "a.txt"
                                      << ""
                                      << "ERROR: Please select a valid .zuv file.";
    }
    void outcome_is_spoken_after_the_focus_returns() {
#ifdef _WIN32
        QSKIP("Windows hears the outcome through UI Automation, which only a screen reader sees");
#endif
        QFETCH(QString, archive);
        QFETCH(QString, error);
        QFETCH(QString, spoken);
        Window w(ending_with(error.toStdString()));
        QVERIFY(w.ready());
        w.type_paths(archive, QStringLiteral("b"));
        w.out->setFocus();
        QTRY_VERIFY(w.out->hasFocus());
        const Reading reading;
        QTest::keyClick(w.out, Qt::Key_Return);
        QVERIFY(w.wait_idle());
        QTRY_VERIFY(!reading.items.empty() &&
                    reading.items.back().role == QAccessible::Notification);
        QCOMPARE(reading.items.back().name, spoken);
        QCOMPARE(QApplication::focusWidget(), w.out);
    }
};

}  // namespace zuv::app

QTEST_MAIN(zuv::app::ScreenReaderTest)
#include "screen_reader_test.moc"
