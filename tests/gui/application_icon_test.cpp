// The icon the window shows in its title bar and task switchers.
#include "application_icon.h"

#include <QImage>
#include <QTest>

namespace zuv::app {
namespace {

class ApplicationIconTest : public QObject {
    Q_OBJECT

  private slots:
    static void each_size_has_a_drawing_of_its_own_data() {
        QTest::addColumn<int>("size");
        for (const int size : {16, 20, 24, 32, 40, 48, 64, 256}) {
            QTest::addRow("%d px", size) << size;
        }
    }

    // A drawing of the size asked for, not another size scaled, and the
    // drawing itself: an open box on a transparent ground.
    static void each_size_has_a_drawing_of_its_own() {
        QFETCH(const int, size);
        const QIcon icon = application_icon();
        QVERIFY(icon.availableSizes().contains(QSize(size, size)));
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
    }
};

}  // namespace
}  // namespace zuv::app

QTEST_MAIN(zuv::app::ApplicationIconTest)
#include "application_icon_test.moc"
