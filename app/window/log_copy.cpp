#include "log_copy.h"

#include <QCursor>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QMimeData>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
#include <new>
#include <optional>

#include "qt_handover.h"

namespace zuv::app {
namespace {

// Joined in a few milliseconds.
constexpr qsizetype AT_ONCE = qsizetype{16} << 20;

// The stretch in one array; nothing when its memory is refused.
std::optional<QByteArray> joined(const LogBytes& bytes) {
    try {
        return bytes.joined();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// A copy that cannot get its memory leaves the clipboard as it was.
void put(const std::optional<QByteArray>& text, QClipboard::Mode mode) {
    if (!text) {
        return;
    }
    try {
        // As bytes, not as a QString: half the memory, and what an X11
        // paste asks for, handed over as it is.
        auto data = std::make_unique<QMimeData>();
        data->setData(QStringLiteral("text/plain"), *text);
        QGuiApplication::clipboard()->setMimeData(data.release(), mode);
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace

void LogCopy::copy(const LogBytes& bytes, QClipboard::Mode mode) {
    const std::uint64_t number = ++latest_.at(mode);
    if (bytes.size() <= AT_ONCE) {
        put(joined(bytes), mode);
        return;
    }
    // A paste made meanwhile gives what the clipboard held before: the busy
    // pointer shows that the copy is not there yet.
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    using Joining = QFutureWatcher<std::optional<QByteArray>>;
    auto* joining = new Joining(this);
    connect(joining, &Joining::finished, this, [this, joining, mode, number] {
        QGuiApplication::restoreOverrideCursor();
        taken_over(joining);
        if (number == latest_.at(mode)) {
            put(joining->result(), mode);
        }
        joining->deleteLater();
    });
    handed_over(joining);
    joining->setFuture(QtConcurrent::run([bytes, joining] {
        taken_over(joining);
        std::optional<QByteArray> text = joined(bytes);
        handed_over(joining);
        return text;
    }));
}

}  // namespace zuv::app
