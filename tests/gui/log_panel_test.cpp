// The log panel for everyone: what screen readers hear of a flood of lines
// and of a huge log, where the caret is after a run, colours on any palette,
// and a copy of a large log.

// The listening bridge below is a plugin linked into this program.
#define QT_STATICPLUGIN

#include "log_panel.h"

#include <QAccessible>
#include <QAccessibleBridgePlugin>
#include <QClipboard>
#include <QCursor>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "log_panel_accessible.h"
#include "readable_colour.h"

namespace zuv::app {
namespace {

// D-Bus refuses a message larger than this, and drops the sender with it.
constexpr qsizetype BUS_LIMIT = qsizetype{128} << 20;

// What screen readers are told of one panel: what an accessibility bridge
// (at-spi on Linux) receives to send on.
class Listener {
  public:
    explicit Listener(LogPanel& panel) : panel_(panel) { current = this; }
    ~Listener() { current = nullptr; }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Every event about the panel or its parts (the scroll bars).
    int events = 0;
    // Whether every insert told text that stands at its place in the text
    // screen readers are shown, each beyond the one before.
    bool true_to_text = true;
    // Whether every caret told stood where the text interface says it is.
    bool true_to_caret = true;
    qsizetype told_to = 0;  // in the whole log
    qsizetype largest_insert = 0;
    QString last_insert;

    static void hear(const QAccessibleEvent& event) {
        if (current != nullptr) {
            current->note(event);
        }
    }

  private:
    void note(const QAccessibleEvent& event) {
        auto* widget = qobject_cast<QWidget*>(event.object());
        if (widget != &panel_ && !panel_.isAncestorOf(widget)) {
            return;
        }
        ++events;
        QAccessibleTextInterface* shown =
            QAccessible::queryAccessibleInterface(&panel_)->textInterface();
        if (event.type() == QAccessible::TextInserted) {
            const auto& inserted = static_cast<const QAccessibleTextInsertEvent&>(event);
            const QString text = inserted.textInserted();
            const int at = inserted.changePosition();
            true_to_text = true_to_text && panel_.exposed_start() + at >= told_to &&
                           shown->text(at, at + static_cast<int>(text.size())) == text;
            told_to = panel_.exposed_start() + at + text.size();
            largest_insert = std::max(largest_insert, text.size());
            last_insert = text;
        }
        if (event.type() == QAccessible::TextCaretMoved) {
            const int at = static_cast<const QAccessibleTextCursorEvent&>(event).cursorPosition();
            true_to_caret =
                true_to_caret && at == shown->cursorPosition() && at <= shown->characterCount();
        }
    }

    static inline Listener* current = nullptr;
    LogPanel& panel_;
};

class ListeningBridge : public QAccessibleBridge {
  public:
    void setRootObject(QAccessibleInterface* /*root*/) override {}
    void notifyAccessibilityUpdate(QAccessibleEvent* event) override { Listener::hear(*event); }
};

}  // namespace

// Loaded by Qt as the platform loads at-spi's bridge.
class ListeningBridgePlugin : public QAccessibleBridgePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QAccessibleBridgeFactoryInterface_iid FILE "log_panel_test_bridge.json")
  public:
    using QAccessibleBridgePlugin::QAccessibleBridgePlugin;
    QAccessibleBridge* create(const QString& /*key*/) override { return new ListeningBridge; }
};

namespace {

// Qt hands accessibility events to bridges such as the one above except on
// Windows, where its UI Automation layer takes them all.
bool bridges_hear() { return QGuiApplication::platformName() != QLatin1String("windows"); }

QPalette palette_of(const QColor& text, const QColor& base) {
    QPalette palette;
    for (const auto role : {QPalette::Window, QPalette::Base}) {
        palette.setColor(role, base);
    }
    for (const auto role : {QPalette::WindowText, QPalette::Text}) {
        palette.setColor(role, text);
    }
    return palette;
}

}  // namespace

class LogPanelTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt leaves its bridges to whoever calls this.
    void cleanupTestCase() { QAccessible::cleanup(); }

    // Lines over many packed blocks, some beyond ASCII and one longer than a
    // block, read back exactly: each line, its colour, any stretch of the
    // text, and the offsets screen readers use, wherever a block ends.
    void lines_read_back_across_packed_blocks() {
        LogLines lines;
        QStringList expected;
        QList<Tone> tones;
        for (int i = 0; i < 60'000; ++i) {
            QString line = QStringLiteral("Chunk pattern %1, size %2").arg(i % 8).arg(i * 7);
            if (i % 997 == 0) {
                line += QStringLiteral(" é𝄞");
            }
            if (i == 30'000) {
                line = QString(300'000, QLatin1Char('y'));
            }
            const Tone tone = i % 5000 == 1 ? Tone::Failure : Tone::Plain;
            lines.append(line.toUtf8(), tone);
            expected.append(line);
            tones.append(tone);
        }
        const QString whole = expected.join(QLatin1Char('\n'));
        QCOMPARE(lines.count(), expected.size());
        QCOMPARE(lines.length(), whole.size());
        for (qsizetype i = 0; i < expected.size(); i += 1 + i % 613) {
            QCOMPARE(lines.line(i), expected.at(i));
            QCOMPARE(lines.tone(i), tones.at(i));
            QCOMPARE(lines.line_size(i), expected.at(i).toUtf8().size());
        }
        for (qsizetype offset = 0; offset < whole.size(); offset += 1 + offset % 50'021) {
            const LogPosition at = lines.position_of(offset);
            QCOMPARE(lines.offset_of(at), offset);
            const qsizetype to = std::min(whole.size(), offset + 400'000);
            QCOMPARE(lines.text(at, lines.position_of(to)), whole.mid(offset, to - offset));
        }
        QCOMPARE(lines.text({}, lines.end()), whole);
        QCOMPARE(QString::fromUtf8(lines.bytes(lines.end(), {}).joined()), whole);
    }

    // Thousands of writes, as a fast run makes them, reach a screen reader
    // as a few events a second, each no longer than anyone listens to, and
    // the outcome at once; the text interface holds every line.
    void a_flood_of_lines_is_heard_a_few_times_a_second() {
        if (!bridges_hear()) {
            QSKIP("No bridge hears accessibility events on this platform");
        }
        LogPanel log;
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        Listener listener(log);
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 20'000; ++i) {
            log.write(QStringLiteral("Chunk pattern 0, size %1").arg(i));
            QCoreApplication::processEvents();
        }
        const QString outcome = QStringLiteral("SUCCESS! Decompressed file saved to: b.exe");
        log.write(outcome);
        QVERIFY(listener.true_to_text);
        QVERIFY(listener.largest_insert <= MOST_HEARD);
        QVERIFY(listener.last_insert.endsWith(outcome));
        QCOMPARE(listener.told_to, log.lines().length());
        // Scroll bar and insert, with room to spare, twice a second.
        const qint64 most = 4 * (clock.elapsed() / 500 + 2);
        QVERIFY2(
            listener.events <= most,
            qPrintable(QStringLiteral("%1 events, at most %2").arg(listener.events).arg(most)));
        QCOMPARE(log.verticalScrollBar()->value(), log.verticalScrollBar()->maximum());
        QCOMPARE(log.first_shown(), log.lines().count() - 15);
        QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(&log);
        QCOMPARE(panel->textInterface()->text(0, panel->textInterface()->characterCount()),
                 log.text());
    }

    // A log of more than D-Bus carries in one message: no answer and no
    // event about its text comes near that, and each stays consistent with
    // the offsets it gives.
    void no_answer_about_a_huge_log_reaches_the_bus_limit() {
        LogPanel log;
        Listener listener(log);
        const QString thousand_lines = QString(1000, QLatin1Char('x')).append('\n').repeated(1000);
        while (log.lines().length() <= BUS_LIMIT) {
            log.write(thousand_lines.chopped(1));
        }
        // One line longer than an answer may be, with pairs of surrogates.
        const QString long_line = QStringLiteral("𝄞").repeated(MOST_TEXT / 2 + 1000);
        const qsizetype long_line_start = log.lines().length() + 1;
        log.write(long_line);
        log.write(QStringLiteral("SUCCESS! Decompressed file saved to: b.exe"));
        if (bridges_hear()) {
            QVERIFY(listener.true_to_text);
            QCOMPARE(listener.told_to, log.lines().length());
            QVERIFY(listener.largest_insert <= MOST_HEARD);
        }

        QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(&log);
        QAccessibleTextInterface* text = panel->textInterface();
        const int count = text->characterCount();
        QCOMPARE(count, log.lines().length());
        const auto in_long_line = static_cast<int>(long_line_start + long_line.size() / 2 + 1);
        const auto after_long_line = static_cast<int>(long_line_start + long_line.size() + 1);
        using Request = std::function<QString(int*, int*)>;
        const std::vector<std::pair<const char*, Request>> requests{
            {"the whole text",
             [&](int* start, int* end) {
                 QString whole = text->text(0, count);
                 *start = 0;
                 *end = static_cast<int>(whole.size());
                 return whole;
             }},
            {"no boundary",
             [&](int* start, int* end) {
                 return text->textAtOffset(5, QAccessible::NoBoundary, start, end);
             }},
            {"the long line",
             [&](int* start, int* end) {
                 return text->textAtOffset(in_long_line, QAccessible::LineBoundary, start, end);
             }},
            {"the line before the last",
             [&](int* start, int* end) {
                 return text->textBeforeOffset(after_long_line, QAccessible::LineBoundary, start,
                                               end);
             }},
            {"the line after the one before",
             [&](int* start, int* end) {
                 return text->textAfterOffset(static_cast<int>(long_line_start - 2),
                                              QAccessible::LineBoundary, start, end);
             }},
        };
        for (const auto& [name, request] : requests) {
            int start = -1;
            int end = -1;
            const QString answer = request(&start, &end);
            QVERIFY2(!answer.isEmpty(), name);
            QVERIFY2(answer.toUtf8().size() < BUS_LIMIT / 8, name);
            QVERIFY2(end - start == answer.size(), name);
            QVERIFY2(answer.isValidUtf16(), name);
            QVERIFY2(answer.startsWith(log.lines().text(log.lines().position_of(start),
                                                        log.lines().position_of(start + 2))),
                     name);
        }
        int start = 0;
        int end = 0;
        const QString around =
            text->textAtOffset(in_long_line, QAccessible::LineBoundary, &start, &end);
        QVERIFY(start <= in_long_line && in_long_line < end);
        QCOMPARE(end - start, around.size());
        for (const auto part :
             {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help}) {
            QVERIFY(panel->text(part).size() < 100);
        }
    }

    // A day of runs holds more text than an int offset reaches: screen
    // readers are shown its tail, so the end of every run stays within
    // reach, and every event and answer agrees with the offsets it gives.
    void every_run_of_a_long_session_stays_within_reach() {
        constexpr qsizetype MOST = 50'000;  // a run's lines are a little more
        LogPanel log(nullptr, MOST);
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        Listener listener(log);
        QAccessibleTextInterface* text =
            QAccessible::queryAccessibleInterface(&log)->textInterface();
        for (int run = 0; run < 20; ++run) {
            for (int i = 0; i < 2000; ++i) {
                log.write(QStringLiteral("Chunk pattern %1, size %2").arg(i % 8).arg(i));
                if (i % 100 == 0) {
                    QCoreApplication::processEvents();
                }
            }
            const QString outcome = QStringLiteral("SUCCESS! Saved to: run%1.exe").arg(run);
            log.write(outcome);
            const int count = text->characterCount();
            QVERIFY(count <= MOST);
            QCOMPARE(text->text(0, count), log.text().right(count));
            int start = -1;
            int end = -1;
            QCOMPARE(text->textAtOffset(count - 1, QAccessible::LineBoundary, &start, &end),
                     outcome);
            QCOMPARE(end, count);
            QCOMPARE(text->cursorPosition(), count);
        }
        QVERIFY(log.exposed_start() > 0);
        if (bridges_hear()) {
            QVERIFY(listener.true_to_text);
            QVERIFY(listener.true_to_caret);
            QCOMPARE(listener.told_to, log.lines().length());
        }
        // The shown text starts with a whole line, where a reader's caret
        // lands in the log.
        text->setCursorPosition(0);
        QCOMPARE(log.lines().offset_of(log.caret()), log.exposed_start());
        QCOMPARE(log.caret().column, 0);
        int start = -1;
        int end = -1;
        QCOMPARE(text->textAtOffset(0, QAccessible::LineBoundary, &start, &end),
                 log.line(log.caret().line));
        QCOMPARE(start, 0);
    }

    // After a run the caret is at the end, where the view is: the arrows move
    // from there, and a screen reader finds it there. A selection stays.
    void the_caret_follows_the_end_unless_text_is_selected() {
        LogPanel log;
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        for (int i = 0; i < 100; ++i) {
            log.write(QStringLiteral("Chunk pattern 0, size %1").arg(i));
        }
        log.write(QStringLiteral("SUCCESS! Decompressed file saved to: b.exe"));
        QCOMPARE(log.caret(), log.lines().end());
        QAccessibleTextInterface* text =
            QAccessible::queryAccessibleInterface(&log)->textInterface();
        QCOMPARE(text->cursorPosition(), text->characterCount());

        log.setFocus();
        const qsizetype shown = log.first_shown();
        QTest::keyClick(&log, Qt::Key_Up);
        QCOMPARE(log.caret().line, log.lines().count() - 2);
        QCOMPARE(log.first_shown(), shown);

        QTest::keyClick(&log, Qt::Key_Up, Qt::ShiftModifier);
        const QString selected = log.selected_text();
        const LogPosition caret = log.caret();
        log.write(QStringLiteral("Saving output to: c.exe"));
        QCOMPARE(log.selected_text(), selected);
        QCOMPARE(log.caret(), caret);
    }

    // A double-click selects the word under the pointer, as in any text area.
    void a_double_click_selects_a_word() {
        LogPanel log;
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        log.write(QStringLiteral("Chunk pattern 3, size 4096\nSUCCESS! Saved to:"));
        const std::vector<std::pair<LogPosition, QString>> cases{
            {{0, 8}, QStringLiteral("pattern")},
            {{0, 24}, QStringLiteral("4096")},
            {{1, 0}, QStringLiteral("SUCCESS")},
        };
        for (const auto& [at, word] : cases) {
            QTest::mouseDClick(log.viewport(), Qt::LeftButton, {}, log.character_rect(at).center());
            QCOMPARE(log.selected_text(), word);
        }
    }

    // The outcome's colours reach WCAG AA contrast on the panel's background
    // on every palette, and a change of palette repaints the panel in them.
    void outcomes_are_readable_on_every_palette_data() {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << palette_of(Qt::black, QColor(0xF0, 0xF0, 0xF0));
        QTest::newRow("dark (darker)") << palette_of(Qt::white, QColor(0x3D, 0x3D, 0x3D));
        QTest::newRow("mid grey") << palette_of(Qt::white, QColor(0x77, 0x77, 0x77));
        QTest::newRow("black on white") << palette_of(Qt::black, Qt::white);
        QTest::newRow("white on black") << palette_of(Qt::white, Qt::black);
    }
    void outcomes_are_readable_on_every_palette() {
        QFETCH(QPalette, palette);
        LogPanel log;
        log.write(QStringLiteral("ERROR: Chunk hash mismatch"));
        log.write(QStringLiteral("SUCCESS! Decompressed file saved to: b.exe"));
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        int paints = 0;
        struct PaintCounter : QObject {
            int* paints;
            explicit PaintCounter(int* count) : paints(count) {}
            bool eventFilter(QObject* /*watched*/, QEvent* event) override {
                *paints += event->type() == QEvent::Paint ? 1 : 0;
                return false;
            }
        } counter(&paints);
        log.viewport()->installEventFilter(&counter);
        log.setPalette(palette);
        QTRY_VERIFY(paints > 0);

        const QColor background = palette.color(QPalette::Base);
        const QColor error = log.colour_of(0);
        const QColor success = log.colour_of(1);
        for (const QColor& colour : {error, success}) {
            QVERIFY2(contrast_ratio(colour, background) >= 4.5,
                     qPrintable(colour.name() + QStringLiteral(" on ") + background.name()));
        }
        // Still red and green.
        QVERIFY(error.hslHue() < 15 || error.hslHue() > 345);
        QVERIFY(std::abs(success.hslHue() - 123) < 15);

        // The ratio itself, at points WCAG fixes.
        QCOMPARE(contrast_ratio(Qt::black, Qt::white), 21.0);
        QCOMPARE(contrast_ratio(Qt::white, Qt::white), 1.0);
        QVERIFY(contrast_ratio(QColor(0x76, 0x76, 0x76), Qt::white) >=
                4.5);  // the lightest AA grey
        QVERIFY(contrast_ratio(QColor(0x77, 0x77, 0x77), Qt::white) < 4.5);
    }

    // A line wider than the panel scrolls sideways to its end: by the
    // scroll bar, and by End with the caret on it.
    void a_long_line_scrolls_to_its_end() {
        LogPanel log;
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        log.write(QStringLiteral("SUCCESS! Saved to:\n") +
                  QStringLiteral("/very/long").repeated(40));
        QScrollBar* columns = log.horizontalScrollBar();
        QTRY_VERIFY(columns->maximum() > 0);
        QTRY_VERIFY(columns->isVisible());
        log.setFocus();
        QTest::keyClick(&log, Qt::Key_End);
        QVERIFY(columns->value() > 0);
        QVERIFY(log.viewport()->rect().contains(log.character_rect(log.lines().end()).topLeft()));
    }

    // A copy of more than a few MiB is joined away from the window: Ctrl+C
    // returns before the clipboard has it, the pointer shows the copy under
    // way until then, the clipboard gets it whole, and of two copies the
    // later one stays.
    void a_large_copy_leaves_the_window_free() {
        LogPanel log;
        const QString lines =
            QStringLiteral("Chunk pattern 0, size 123456789 ünï\n").repeated(20'000);
        for (int i = 0; i < 40; ++i) {
            log.write(lines.chopped(1));
        }
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        log.select_all();
        log.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(QGuiApplication::overrideCursor() != nullptr);
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text().size(), log.text().size(),
                                  20'000);
        QCOMPARE(QGuiApplication::clipboard()->text(), log.text());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

        log.copy();
        log.select({0, 0}, {0, 5});
        log.copy();
        QTRY_VERIFY_WITH_TIMEOUT(log.findChildren<QFutureWatcher<QByteArray>*>().isEmpty(), 20'000);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Chunk"));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
};

}  // namespace zuv::app

Q_IMPORT_PLUGIN(ListeningBridgePlugin)
QTEST_MAIN(zuv::app::LogPanelTest)
#include "log_panel_test.moc"
