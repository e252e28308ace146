#include "run_progress_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <algorithm>

namespace zuv::app {
namespace {

// Tenths of a percent: the bar moves even inside one large record, and the
// share of a multi-gigabyte archive still fits an int.
constexpr int BAR_STEPS = 1000;
// The widest size in any unit: "1023.0 MiB".
constexpr std::uint64_t LONG_SIZE = std::uint64_t{1023} << 20;
// Before a second has gone by, a speed says little.
constexpr std::int64_t FIRST_ESTIMATE_MS = 1000;
constexpr std::int64_t MS_PER_SECOND = 1000;
constexpr std::int64_t SECONDS_PER_MINUTE = 60;
constexpr std::int64_t SECONDS_PER_HOUR = 3600;
// The longest time the details make room for: "9:59:59".
constexpr std::int64_t LONG_TIME_MS = (10 * SECONDS_PER_HOUR - 1) * MS_PER_SECOND;

// "1.5 MiB": binary units, at most one decimal.
QString data_size(std::uint64_t bytes) {
    return QLocale::c().formattedDataSize(static_cast<qint64>(bytes), 1,
                                          QLocale::DataSizeIecFormat);
}

// "0:07", "12:34" or "1:02:03".
QString duration(std::int64_t ms) {
    const std::int64_t seconds = ms / MS_PER_SECOND;
    const auto two_digits = [](std::int64_t value) {
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    };
    const QString minutes_seconds = two_digits(seconds % SECONDS_PER_MINUTE);
    if (seconds < SECONDS_PER_HOUR) {
        return QStringLiteral("%1:%2").arg(seconds / SECONDS_PER_MINUTE).arg(minutes_seconds);
    }
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / SECONDS_PER_HOUR)
        .arg(two_digits(seconds % SECONDS_PER_HOUR / SECONDS_PER_MINUTE))
        .arg(minutes_seconds);
}

// An archive of no bytes is all decoded from the start.
// The details from their parts; the time left only where it can be told.
QString details_text(int percent, std::uint64_t total, const QString& speed, const QString& elapsed,
                     const QString& left) {
    QString details = RunProgressView::tr("%1% of %2").arg(percent).arg(data_size(total));
    if (!speed.isEmpty()) {
        details += RunProgressView::tr(" · %1/s").arg(speed);
    }
    if (left.isEmpty()) {
        return details + RunProgressView::tr(" · %1 elapsed").arg(elapsed);
    }
    return details + RunProgressView::tr(" · %1 elapsed, %2 left").arg(elapsed, left);
}

double share_of(const Progress& progress) {
    if (progress.archive_size == 0) {
        return 1.0;
    }
    return std::min(1.0, static_cast<double>(progress.archive_decoded) /
                             static_cast<double>(progress.archive_size));
}

}  // namespace

RunProgressView::RunProgressView(QWidget* parent)
    : QWidget(parent), bar_(new QProgressBar(this)), details_(new QLabel(this)) {
    bar_->setObjectName(QStringLiteral("progressBar"));
    bar_->setAccessibleName(tr("Share of the archive decoded"));
    bar_->setRange(0, BAR_STEPS);
    // The share is told in the details, in the window's own colours: drawn
    // on the fill, it would be hard to read and cut where the fill ends.
    bar_->setTextVisible(false);
    bar_->setMinimumWidth(bar_->fontMetrics().averageCharWidth() * 8);
    details_->setObjectName(QStringLiteral("progressDetails"));
    // A name of its own would hide the label's text from screen readers, so
    // the text goes into the description too.
    details_->setAccessibleName(tr("Progress details"));
    // Room for the longest details from the start, so the bar keeps its
    // width as the numbers grow, and no digit is ever cut.
    constexpr Progress LONG_DETAILS{LONG_SIZE, LONG_SIZE / 2, 1, 0};
    details_->setMinimumWidth(
        details_->fontMetrics().horizontalAdvance(progress_details(LONG_DETAILS, LONG_TIME_MS)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(bar_, 1);
    row->addWidget(details_);
    reset();
}

void RunProgressView::reset() {
    started_.start();
    latest_ = {};
    bar_->setValue(0);
    details_->clear();
    details_->setAccessibleDescription({});
}

void RunProgressView::show_progress(const Progress& progress) {
    latest_ = progress;
    bar_->setValue(static_cast<int>(share_of(progress) * BAR_STEPS));
    details_->setText(progress_details(progress, started_.elapsed()));
    details_->setAccessibleDescription(details_->text());
}

void RunProgressView::show_complete() {
    Progress complete = latest_;
    complete.archive_decoded = complete.archive_size;
    show_progress(complete);
}

QString progress_details(const Progress& progress, std::int64_t elapsed_ms) {
    const double share = share_of(progress);
    const auto percent = static_cast<int>(share * 100);
    if (elapsed_ms < FIRST_ESTIMATE_MS || progress.archive_decoded == 0) {
        return details_text(percent, progress.archive_size, {}, duration(elapsed_ms), {});
    }
    const double per_ms =
        static_cast<double>(progress.archive_decoded) / static_cast<double>(elapsed_ms);
    const auto left_ms = static_cast<std::int64_t>(
        static_cast<double>(progress.archive_size -
                            std::min(progress.archive_decoded, progress.archive_size)) /
        per_ms);
    return details_text(percent, progress.archive_size,
                        data_size(static_cast<std::uint64_t>(per_ms * MS_PER_SECOND)),
                        duration(elapsed_ms), share >= 1.0 ? QString() : duration(left_ms));
}

}  // namespace zuv::app
