#include "log_panel.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QStyle>
#include <QtMath>

namespace zuv::app {
namespace {

constexpr int WIDTH_IN_CHARACTERS = 60;
constexpr int HEIGHT_IN_LINES = 15;

}  // namespace

LogPanel::LogPanel(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("-LOG-"));
    setReadOnly(true);
    // A fixed-pitch font makes "60 characters wide" exact.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    const QFontMetrics metrics(font());
    // The extra pixel: scrolled to the end, the panel keeps one below the
    // last line, and without it only 14 lines would show.
    const int padding = 2 * (frameWidth() + qCeil(document()->documentMargin())) + 1;
    // Room for the scroll bar too, so a long log does not narrow the lines.
    const int scroll_bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    setMinimumSize(metrics.horizontalAdvance(QString(WIDTH_IN_CHARACTERS, QLatin1Char('0'))) +
                       padding + scroll_bar,
                   metrics.lineSpacing() * HEIGHT_IN_LINES + padding);
}

void LogPanel::write(const QString& text) {
    appendPlainText(text);
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}

}  // namespace zuv::app
