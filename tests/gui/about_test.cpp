// The About box F1 opens: the version of the build, the licence and the
// copyright, and a way back to the window.
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include "about_dialog.h"
#include "product.h"
#include "zuv/version.h"

namespace zuv::app {
namespace {

class AboutTest : public QObject {
    Q_OBJECT

  private slots:
    static void f1_opens_the_version_and_the_licence_and_escape_closes_it() {
        QWidget window;
        open_about_dialog_on_f1(window);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QTest::keyClick(&window, Qt::Key_F1);
        QPointer<QMessageBox> box = window.findChild<QMessageBox*>(QStringLiteral("about"));
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("ZUV Decompressor " ZUV_VERSION_STRING));
        QVERIFY(box->informativeText().startsWith(QStringLiteral(ZUV_COPYRIGHT)));
        QVERIFY(box->informativeText().contains(QStringLiteral("MIT License")));
        QVERIFY(QStringLiteral(ZUV_COPYRIGHT).startsWith(QStringLiteral("Copyright (c) ")));

        QTest::keyClick(box, Qt::Key_Escape);
        QTRY_VERIFY(box.isNull());
    }
};

}  // namespace
}  // namespace zuv::app

QTEST_MAIN(zuv::app::AboutTest)
#include "about_test.moc"
