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

}  // namespace

RunProgressView::RunProgressView(QWidget* parent)
    : QWidget(parent), bar_(new QProgressBar(this)), details_(new QLabel(this)) {
    bar_->setObjectName(QStringLiteral("progressBar"));
    bar_->setRange(0, BAR_STEPS);
    details_->setObjectName(QStringLiteral("progressDetails"));
    // Room for long details from the start, so the bar keeps its width as
    // the numbers grow.
    constexpr Progress LONG_DETAILS{1, 1, 99'999, std::uint64_t{1023} << 20};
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
    details_->clear();
}

void RunProgressView::show_progress(const Progress& progress) {
    const double share = progress.archive_size == 0
                             ? 0.0
                             : static_cast<double>(progress.archive_decoded) /
                                   static_cast<double>(progress.archive_size);
    bar_->setValue(static_cast<int>(std::min(share, 1.0) * BAR_STEPS));
    details_->setText(progress_details(progress));
}

QString progress_details(const Progress& progress) {
    const QString restored = QLocale::c().formattedDataSize(static_cast<qint64>(progress.restored),
                                                            1, QLocale::DataSizeIecFormat);
    return QStringLiteral("chunk %1, %2 restored").arg(progress.chunk).arg(restored);
}

}  // namespace zuv::app
