/*
 * Finds the word with Qt's boundary finder, as a first column and the column after the last.
 */
#include "line_words.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace zuv::app {

std::pair<qsizetype, qsizetype> word_around(const QString& line, qsizetype column) {
    if (line.isEmpty()) {
        return {0, 0};
    }
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, line);
    // A column past the end counts as the last character: 5 in "abc" becomes 2.
    words.setPosition(std::min(column, line.size() - 1));
    const qsizetype from = words.isAtBoundary() ? words.position() : words.toPreviousBoundary();
    const qsizetype to = words.toNextBoundary();
    return {std::max<qsizetype>(from, 0), to < 0 ? line.size() : to};
}

}  // namespace zuv::app
