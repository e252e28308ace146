#include "about_dialog.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>

#include "product.h"
#include "zuv/version.h"

namespace zuv::app {
namespace {

// The translation context of the box's texts.
struct AboutDialog {
    Q_DECLARE_TR_FUNCTIONS(AboutDialog)
};

void show_about_dialog(QWidget& window) {
    // Window-modal and not waited for: a run under way goes on painting.
    auto* box = new QMessageBox(&window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("about"));
    box->setWindowTitle(AboutDialog::tr("About ZUV Decompressor"));
    box->setIconPixmap(window.windowIcon().pixmap(64, 64));
    box->setText(AboutDialog::tr("ZUV Decompressor %1").arg(QStringLiteral(ZUV_VERSION_STRING)));
    box->setInformativeText(
        AboutDialog::tr("%1\n\nReleased under the MIT License. The window uses Qt %2 under the "
                        "GNU LGPL version 3; THIRD-PARTY-NOTICES, installed with the program, "
                        "names every library it uses and their licences.")
            .arg(QStringLiteral(ZUV_COPYRIGHT), QString::fromLatin1(qVersion())));
    box->setStandardButtons(QMessageBox::Close);
    // Any button closes the box; this one then opens Qt's own.
    QPushButton* about_qt = box->addButton(AboutDialog::tr("About &Qt"), QMessageBox::HelpRole);
    QObject::connect(about_qt, &QPushButton::clicked, &window,
                     [&window] { QMessageBox::aboutQt(&window); });
    box->open();
}

}  // namespace

void open_about_dialog_on_f1(QWidget& window) {
    auto* shortcut = new QShortcut(QKeySequence::HelpContents, &window);
    QObject::connect(shortcut, &QShortcut::activated, &window,
                     [&window] { show_about_dialog(window); });
}

}  // namespace zuv::app
