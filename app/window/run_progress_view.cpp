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

// "1.5 MiB": binary units, at most one decimal.
QString data_size(std::uint64_t bytes) {
    return QLocale::c().formattedDataSize(static_cast<qint64>(bytes), 1,
                                          QLocale::DataSizeIecFormat);
}

}  // namespace

RunProgressView::RunProgressView(QWidget* parent)
    : QWidget(parent), bar_(new QProgressBar(this)), details_(new QLabel(this)) {
    bar_->setObjectName(QStringLiteral("progressBar"));
    bar_->setAccessibleName(QStringLiteral("Share of the archive decoded"));
    bar_->setRange(0, BAR_STEPS);
    // Room for the longest text too: the bar shows it inside.
    bar_->setMinimumWidth(
        bar_->fontMetrics().horizontalAdvance(QStringLiteral("100% of ") + data_size(LONG_SIZE)) +
        bar_->fontMetrics().averageCharWidth() * 2);
    details_->setObjectName(QStringLiteral("progressDetails"));
    // A name of its own would hide the label's text from screen readers, so
    // the text goes into the description too.
    details_->setAccessibleName(QStringLiteral("Progress details"));
    // Room for long details from the start, so the bar keeps its width as
    // the numbers grow.
    constexpr Progress LONG_DETAILS{1, 1, 99'999, LONG_SIZE};
    details_->setMinimumWidth(
        details_->fontMetrics().horizontalAdvance(progress_details(LONG_DETAILS)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(bar_, 1);
    row->addWidget(details_);
    reset();
}

void RunProgressView::reset() {
    bar_->setValue(0);
    bar_->resetFormat();
    details_->clear();
    details_->setAccessibleDescription({});
}

void RunProgressView::show_progress(const Progress& progress) {
    const double share = progress.archive_size == 0
                             ? 0.0
                             : static_cast<double>(progress.archive_decoded) /
                                   static_cast<double>(progress.archive_size);
    bar_->setValue(static_cast<int>(std::min(share, 1.0) * BAR_STEPS));
    // The archive's size is the one total known for sure: the size it states
    // for the restored file is only a hint, and may be wrong.
    bar_->setFormat(QStringLiteral("%p% of ") + data_size(progress.archive_size));
    details_->setText(progress_details(progress));
    details_->setAccessibleDescription(details_->text());
}

QString progress_details(const Progress& progress) {
    return QStringLiteral("chunk %1, %2 restored")
        .arg(progress.record)
        .arg(data_size(progress.restored));
}

}  // namespace zuv::app
