#include "application_icon.h"

#include <QDir>
#include <QFileInfo>

namespace zuv::app {

QIcon application_icon() {
    QIcon icon;
    // The resource holds one PNG per size, whatever sizes the build renders.
    const QFileInfoList files = QDir(QStringLiteral(":/icon")).entryInfoList(QDir::Files);
    for (const QFileInfo& file : files) {
        icon.addFile(file.filePath());
    }
    return icon;
}

}  // namespace zuv::app
