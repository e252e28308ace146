// Where a new window first stands: its whole size where the screen has
// room (not the two thirds of the screen Qt would cut it to), no more than
// the screen's free area, and in the middle of it.
#include "window_placement.h"

#include <QScreen>
#include <QTest>
#include <cstdlib>

#include "main_window.h"

namespace zuv::app {
namespace {

// A window that asks for a share of the screen's free area.
class SizedWindow : public QWidget {
  public:
    SizedWindow(double width_share, double height_share)
        : wanted_(static_cast<int>(free_area().width() * width_share),
                  static_cast<int>(free_area().height() * height_share)) {}
    [[nodiscard]] QSize sizeHint() const override { return wanted_; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {50, 50}; }
    static QRect free_area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

  private:
    QSize wanted_;
};

// Placed before it is shown, as the program does, and once shown, with the
// frame the system gave it, in the middle of the free area to the pixel.
void place_and_show(QWidget& window) {
    place_in_middle_of_screen(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

void verify_in_the_middle(const QWidget& window) {
    const QRect free = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    QVERIFY2(free.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                  .arg(frame.x())
                                                  .arg(frame.y())
                                                  .arg(frame.width())
                                                  .arg(frame.height())));
    QVERIFY(std::abs((frame.left() - free.left()) - (free.right() - frame.right())) <= 1);
    QVERIFY(std::abs((frame.top() - free.top()) - (free.bottom() - frame.bottom())) <= 1);
}

class WindowPlacementTest : public QObject {
    Q_OBJECT

  private slots:
    static void the_main_window_gets_its_whole_size_in_the_middle() {
        MainWindow window;
        place_and_show(window);
        QCOMPARE(window.size(), window.sizeHint());
        verify_in_the_middle(window);
    }

    static void a_window_is_cut_only_to_the_free_area_data() {
        QTest::addColumn<double>("width_share");
        QTest::addColumn<double>("height_share");
        QTest::addColumn<bool>("whole");
        QTest::newRow("past two thirds of the height") << 0.5 << 0.8 << true;
        QTest::newRow("past two thirds of the width") << 0.9 << 0.5 << true;
        QTest::newRow("taller than the free area") << 0.5 << 1.5 << false;
        QTest::newRow("wider than the free area") << 2.0 << 0.5 << false;
    }
    static void a_window_is_cut_only_to_the_free_area() {
        QFETCH(double, width_share);
        QFETCH(double, height_share);
        QFETCH(bool, whole);
        SizedWindow window(width_share, height_share);
        place_and_show(window);
        if (whole) {
            QCOMPARE(window.size(), window.sizeHint());
        } else {
            QVERIFY(window.width() < window.sizeHint().width() ||
                    window.height() < window.sizeHint().height());
        }
        verify_in_the_middle(window);
    }
};

}  // namespace
}  // namespace zuv::app

QTEST_MAIN(zuv::app::WindowPlacementTest)
#include "window_placement_test.moc"
