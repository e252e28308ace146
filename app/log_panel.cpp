#include "log_panel.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QtMath>

namespace zuv::app {
namespace {

constexpr int WIDTH_IN_CHARACTERS = 60;
constexpr int HEIGHT_IN_LINES = 15;

// Dark enough to read on a light background; bold, so the outcome does not
// rest on colour alone.
QTextCharFormat format_for(const QString& text) {
    QTextCharFormat format;
    if (text.startsWith(QLatin1String("ERROR:"))) {
        format.setForeground(QColor(0xB7, 0x1C, 0x1C));
        format.setFontWeight(QFont::Bold);
    } else if (text.startsWith(QLatin1String("SUCCESS!"))) {
        format.setForeground(QColor(0x1B, 0x5E, 0x20));
        format.setFontWeight(QFont::Bold);
    }
    return format;
}

}  // namespace

LogPanel::LogPanel(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("-LOG-"));
    setReadOnly(true);
    // Keyboard users can move through the log and copy from it too.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A fixed-pitch font makes "60 characters wide" exact.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    // Fractional metrics: the panel lays each line out at its height rounded
    // up, and Windows' fonts give heights in fractions of a pixel.
    const QFontMetricsF metrics(font());
    // The extra pixel: scrolled to the end, the panel keeps one below the
    // last line, and without it only 14 lines would show.
    const int padding = 2 * (frameWidth() + qCeil(document()->documentMargin())) + 1;
    // Room for the scroll bar too, so a long log does not narrow the lines.
    const int scroll_bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    setMinimumSize(
        qCeil(metrics.horizontalAdvance(QString(WIDTH_IN_CHARACTERS, QLatin1Char('0')))) + padding +
            scroll_bar,
        qCeil(metrics.lineSpacing()) * HEIGHT_IN_LINES + padding);
}

void LogPanel::write(const QString& text) {
    // The view's cursor would grow with text inserted where it stands, so the
    // lines go in through a cursor of their own and the view's is put back.
    QTextCursor view = textCursor();
    const int anchor = view.anchor();
    const int position = view.position();

    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    const QTextCharFormat format = format_for(text);
    end.setCharFormat(format);
    bool first = document()->isEmpty();
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!first) {
            end.insertBlock(QTextBlockFormat(), format);
        }
        end.insertText(line, format);
        first = false;
    }

    view.setPosition(anchor);
    view.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(view);
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}

}  // namespace zuv::app
