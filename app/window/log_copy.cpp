#include "log_copy.h"

#include <QFutureWatcher>
#include <QGuiApplication>
#include <QMimeData>
#include <QtConcurrent/QtConcurrentRun>

#include "qt_handover.h"

namespace zuv::app {
namespace {

// Joined in a few milliseconds.
constexpr qsizetype AT_ONCE = qsizetype{16} << 20;

void put(const QByteArray& text, QClipboard::Mode mode) {
    // As bytes, not as a QString: half the memory, and what an X11 paste
    // asks for, handed over as it is.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), text);
    QGuiApplication::clipboard()->setMimeData(data, mode);
}

}  // namespace

void LogCopy::copy(const LogBytes& bytes, QClipboard::Mode mode) {
    const std::uint64_t number = ++latest_.at(mode);
    if (bytes.size() <= AT_ONCE) {
        put(bytes.joined(), mode);
        return;
    }
    auto* joining = new QFutureWatcher<QByteArray>(this);
    connect(joining, &QFutureWatcher<QByteArray>::finished, this, [this, joining, mode, number] {
        taken_over(joining);
        if (number == latest_.at(mode)) {
            put(joining->result(), mode);
        }
        joining->deleteLater();
    });
    handed_over(joining);
    joining->setFuture(QtConcurrent::run([bytes, joining] {
        taken_over(joining);
        QByteArray joined = bytes.joined();
        handed_over(joining);
        return joined;
    }));
}

}  // namespace zuv::app
