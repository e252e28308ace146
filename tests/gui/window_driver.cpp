/*
 * Drives a real MainWindow through simulated key presses and clicks, and supplies the old output
 * file and the held decoder that such tests need. A run goes from typed paths through a timed
 * click to a wait for idle, which also stamps the moment the next press is measured from. A held
 * run shares one state between the test and the decoder callback, so the test can see it start,
 * cancel it or release it.
 */
#include "window_driver.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <utility>

#include "whole_file.h"

namespace zuv::app::testing {

namespace fs = std::filesystem;

// Goes through UTF-16, so a name beyond ASCII does not depend on the narrow encoding.
QString text_of(const fs::path& path) { return QString::fromStdU16String(path.u16string()); }

void write_file(const QString& path, const Bytes& bytes) {
    zuv::test::write_file(fs::path(path.toStdU16String()), bytes);
}

Bytes read_file(const QString& path) {
    return zuv::test::read_file(fs::path(path.toStdU16String()));
}

void type_into(QWidget* input, const QString& text) {
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClick(input, ch.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Click, input, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
}

void wait_double_click_interval() {
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

QString shown_text(const QLabel& label) { return QString(label.text()).remove(QLatin1Char('&')); }

OldOutput::OldOutput() {
    write_file(archive, test::build_archive({test::chunk(0, test::bytes_of("abc"))}, 3));
    write_file(out_path, test::bytes_of("old"));
}

bool OldOutput::untouched() const { return read_file(out_path) == test::bytes_of("old"); }

bool OldOutput::restored() const { return read_file(out_path) == test::bytes_of("abc"); }

// The widget pointers are looked up once window_ is built and before this body runs. A name that
// is not found leaves null, so check ready() before driving the window.
Window::Window(DecompressFn decompress, Desktop desktop)
    : window_(std::move(decompress), std::move(desktop)) {
    window_.show();
    window_.activateWindow();
    shown_ = QTest::qWaitForWindowActive(&window_);
}

bool Window::ready() const {
    return shown_ && in && out && in_browse && out_browse && decompress_button && show_folder &&
           log && progress && progress_details;
}

void Window::type_paths(const QString& in_text, const QString& out_text) {
    for (const auto& [input, text] : {std::pair{in, in_text}, std::pair{out, out_text}}) {
        input->clear();
        type_into(input, text);
    }
}

void Window::press_decompress(const QString& in_text, const QString& out_text) {
    type_paths(in_text, out_text);
    // Waits after typing, so the time spent typing counts towards the interval.
    wait_after_run();
    QTest::mouseClick(decompress_button, Qt::LeftButton);
}

bool Window::run(const QString& in_text, const QString& out_text) {
    press_decompress(in_text, out_text);
    return wait_idle();
}

bool Window::start_held(const HeldRun& held) {
    press_decompress(QStringLiteral("a.zuv"), QStringLiteral("b"));
    return QTest::qWaitFor([&held] { return held.started(); });
}

void Window::press_cancel() {
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    QTest::mouseClick(decompress_button, Qt::LeftButton);
}

bool Window::wait_idle() {
    const bool idle = QTest::qWaitFor([this] { return !running(); }, 20'000);
    // Restarts even when the wait timed out, so the next press is spaced from here either way.
    idle_since_.start();
    return idle;
}

void Window::wait_after_run() {
    if (idle_since_.isValid()) {
        // With an interval of 400 ms, 150 ms since idle leaves 250 to wait; 900 ms gives -500,
        // which is raised to 0.
        const auto left =
            QGuiApplication::styleHints()->mouseDoubleClickInterval() - idle_since_.elapsed();
        QTest::qWait(static_cast<int>(std::max<qint64>(left, 0)));
    }
}

bool Window::running() const { return decompress_button->text() != QLatin1String("Decompress"); }

QLabel* Window::label_reading(const QString& shown) const {
    for (QLabel* label : window_.findChildren<QLabel*>()) {
        if (shown_text(*label) == shown) {
            return label;
        }
    }
    return nullptr;
}

DecompressFn HeldRun::decompress(std::vector<Progress> progress, bool finishing) const {
    // Copying the shared pointer keeps the state alive even if the HeldRun goes first.
    return [state = state_, progress = std::move(progress), finishing](
               const fs::path&, const fs::path&, const LogSink& log, const RunHooks& hooks) {
        log("Original size: 1");
        for (const Progress& report : progress) {
            hooks.progress(report);
        }
        if (finishing) {
            hooks.finishing();
        }
        // Set only after the log line and the hooks, so start_held() returns true with those calls
        // already made.
        state->started = true;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Waits in 5 ms slices, so a cancel is noticed without a release.
        while (!state->gate.try_acquire_for(std::chrono::milliseconds(5))) {
            if (hooks.cancel->load()) {
                state->saw_cancel = true;
                if (!finishing) {
                    throw CancelledError();
                }
            }
            // Giving up ends as a release does, with the completion line and no error.
            if (std::chrono::steady_clock::now() > give_up) {
                break;
            }
        }
        log("Decompression complete!");
    };
}

}  // namespace zuv::app::testing
