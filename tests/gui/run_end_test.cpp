// The end of a run as the window shows it: the output is never put in place
// while the button still offers "Cancel", a cancel pressed before the
// button says "Finishing…" wins, and a press meant for "Cancel" never starts
// another run.
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "window_driver.h"

namespace zuv::app {
namespace {

namespace fs = std::filesystem;
using namespace testing;

const QString TOO_LATE = QStringLiteral("Too late to cancel: the file is being put in place.");
const QString HELD_LINES = "Saving output to: " + full_path("b.exe") + "\nOriginal size: 1";

// The real decoder, held once every chunk has passed, before the window
// hears that the run is finishing, until let_go().
class HeldAtEnd {
  public:
    [[nodiscard]] DecompressFn decompress() const {
        return [state = state_](const fs::path& in, const fs::path& out, const LogSink& log,
                                const RunHooks& hooks) {
            ++state->runs;
            RunHooks held = hooks;
            held.finishing = [state, &hooks] {
                state->arrived = true;
                for (int i = 0; i < 4000 && !state->go; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                hooks.finishing();
            };
            decompress_zuv(in, out, log, held);
        };
    }
    [[nodiscard]] bool arrived() const { return state_->arrived; }
    [[nodiscard]] int runs() const { return state_->runs; }
    void let_go() { state_->go = true; }

  private:
    struct State {
        std::atomic<bool> arrived = false;
        std::atomic<bool> go = false;
        std::atomic<int> runs = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A click as the system delivers it: queued behind whatever came before.
void post_click(QWidget* button) {
    const QPointF centre = QRectF(button->rect()).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QCoreApplication::postEvent(
            button,
            new QMouseEvent(type, centre, button->mapToGlobal(centre), Qt::LeftButton,
                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                            Qt::NoModifier));
    }
}

// A run of the real decoder that has reached its end with a press held
// down on "Cancel": the window shows "Finishing…".
struct PressHeldAtEnd {
    OldOutput old;
    HeldAtEnd end;
    std::unique_ptr<Window> w = std::make_unique<Window>(end.decompress());

    [[nodiscard]] bool start() {
        if (!old.dir.isValid() || !w->ready()) {
            return false;
        }
        w->press_decompress(old.archive, old.out_path);
        if (!QTest::qWaitFor([this] { return end.arrived(); })) {
            return false;
        }
        wait_double_click_interval();
        QTest::mousePress(w->decompress_button, Qt::LeftButton);
        end.let_go();
        return QTest::qWaitFor(
            [this] { return w->decompress_button->text() == QStringLiteral("Finishing…"); });
    }
};

[[nodiscard]] qsizetype runs_in(const QString& log) {
    return log.count(QLatin1String("Saving output"));
}

}  // namespace

class RunEndTest : public QObject {
    Q_OBJECT

  private slots:
    // The click reaches the window after the run has reached its end, but
    // before the window has heard of it: the cancel wins.
    void a_click_queued_before_finishing_cancels() {
        OldOutput old;
        QVERIFY(old.dir.isValid());
        HeldAtEnd end;
        Window w(end.decompress());
        QVERIFY(w.ready());
        w.press_decompress(old.archive, old.out_path);
        QTRY_VERIFY(end.arrived());
        wait_double_click_interval();
        post_click(w.decompress_button);
        end.let_go();
        // The window is busy a while before it reads the click: a run that
        // did not wait for it would put its output in place meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QVERIFY(w.wait_idle());
        QVERIFY(w.log_text().endsWith("\n" + CANCELLED));
        QVERIFY(old.untouched());
        QCOMPARE(end.runs(), 1);
    }

    // A press held down on "Cancel" as the run reaches its end holds the
    // output back, "Finishing…" showing, until it is released: released on
    // the button it cancels; let go elsewhere, the run ends as it would
    // have.
    void a_press_held_on_cancel_holds_the_output_back_data() {
        QTest::addColumn<bool>("released_on_button");
        QTest::newRow("released on the button") << true;
        QTest::newRow("let go elsewhere") << false;
    }
    void a_press_held_on_cancel_holds_the_output_back() {
        QFETCH(bool, released_on_button);
        PressHeldAtEnd held;
        QVERIFY(held.start());
        Window& w = *held.w;
        QTest::qWait(200);
        QVERIFY(w.running());
        QVERIFY(held.old.untouched());
        if (released_on_button) {
            QTest::mouseRelease(w.decompress_button, Qt::LeftButton);
        } else {
            w.decompress_button->setDown(false);  // as when the focus leaves it
        }
        QVERIFY(w.wait_idle());
        if (released_on_button) {
            QVERIFY(w.log_text().endsWith("\n" + CANCELLED));
            QVERIFY(held.old.untouched());
        } else {
            QVERIFY(w.log_text().endsWith(SUCCESS + QDir::toNativeSeparators(held.old.out_path)));
            QVERIFY(held.old.restored());
        }
        QCOMPARE(held.end.runs(), 1);
    }

    // Closing the window, or destroying it, while the run waits for it at
    // its end: the run is cancelled and nothing waits on anything.
    void closing_while_the_run_waits_at_its_end_cancels_it_data() {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("closed") << false;
        QTest::newRow("destroyed") << true;
    }
    void closing_while_the_run_waits_at_its_end_cancels_it() {
        QFETCH(bool, destroyed);
        PressHeldAtEnd held;
        QVERIFY(held.start());
        if (destroyed) {
            held.w.reset();
        } else {
            QVERIFY(held.w->window_.close());
            QVERIFY(held.w->wait_idle());
            QVERIFY(held.w->log_text().endsWith("\n" + CANCELLED));
        }
        QVERIFY(held.old.untouched());
    }

    // Once the output is being put in place, a cancel says beside the
    // button that it came too late, and the log keeps only the run's lines.
    void a_late_cancel_says_so_data() {
        QTest::addColumn<bool>("by_escape");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("Escape") << true;
    }
    void a_late_cancel_says_so() {
        QFETCH(bool, by_escape);
        HeldRun held;
        Window w(held.decompress({}, true));
        QVERIFY(w.ready());
        QVERIFY(w.start_held(held));
        auto* note = w.window_.findChild<QLabel*>(QStringLiteral("tooLateNote"));
        QVERIFY(note != nullptr);
        QVERIFY(!note->isVisible());
        QCOMPARE(w.decompress_button->text(), QStringLiteral("Finishing…"));
        if (by_escape) {
            QTest::keyClick(&w.window_, Qt::Key_Escape);
        } else {
            w.press_cancel();
        }
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), TOO_LATE);
        QVERIFY(!w.progress->isVisible());
        QCOMPARE(w.log_text(), HELD_LINES);
        held.release();
        QVERIFY(w.wait_idle());
        QVERIFY(!held.saw_cancel());
        QCOMPARE(w.log_text(),
                 HELD_LINES + "\nDecompression complete!\n" + SUCCESS + full_path("b.exe"));

        // The run's closing line takes over from the note.
        QVERIFY(!note->isVisible());
    }

    // A press meant for "Cancel", made as "Finishing…" showed or within the
    // double-click interval after the run ended, starts no run; it says it
    // came too late where the run put its output in place.
    void a_press_meant_for_cancel_starts_no_run_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("in_place");
        QTest::newRow("pressed at Finishing, released after the end") << "held" << true;
        QTest::newRow("clicked just after the end") << "click" << true;
        QTest::newRow("Space just after the end") << "space" << true;
        QTest::newRow("Escape just after the end") << "escape" << true;
        QTest::newRow("clicked just after a cancel") << "click" << false;
    }
    void a_press_meant_for_cancel_starts_no_run() {
        QFETCH(QString, way);
        QFETCH(bool, in_place);
        HeldRun held;
        Window w(held.decompress({}, in_place));
        QVERIFY(w.ready());
        QVERIFY(w.start_held(held));
        w.decompress_button->setFocus();
        wait_double_click_interval();
        if (way == "held") {
            QTest::mousePress(w.decompress_button, Qt::LeftButton);
        }
        if (in_place) {
            held.release();
        } else {
            w.press_cancel();
        }
        QTRY_VERIFY(!w.running());
        if (way == "held") {
            QTest::mouseRelease(w.decompress_button, Qt::LeftButton);
        } else if (way == "click") {
            QTest::mouseClick(w.decompress_button, Qt::LeftButton);
        } else if (way == "space") {
            QTest::keyClick(w.decompress_button, Qt::Key_Space);
        } else {
            QTest::keyClick(&w.window_, Qt::Key_Escape);
        }
        QTest::qWait(50);
        QVERIFY(!w.running());
        QCOMPARE(runs_in(w.log_text()), 1);
        QCOMPARE(w.window_.findChild<QLabel*>(QStringLiteral("tooLateNote"))->isVisible(),
                 in_place);
    }
};

}  // namespace zuv::app

QTEST_MAIN(zuv::app::RunEndTest)
#include "run_end_test.moc"
