/*
 * Keeps one date between two limits and shows it on three list wheels that are rebuilt when their
 * number of entries changes. A tap changes a wheel's current row, which leads through picked() to
 * a corrected date, then to fillWheels() and showValue(), and last to valueChanged. setValue()
 * joins the same path after clamping. Changes the code itself makes to the wheels fire the same
 * row signal, so filling_ is raised around them to keep them from being taken for taps.
 */
#include "interfaces/widgets/DateSpinner.h"

#include <QListWidget>
#include <QLocale>
#include <QScrollBar>

#include "statiques/Config.h"
#include "statiques/Traductions.h"

namespace {

// Pads to six digits so that small values keep their leading zeros: 0xFF gives #0000ff.
QString hex(uint32_t rgb) {
    return QString("#%1").arg(rgb, 6, 16, QChar('0'));
}

// Month names in the interface language, so they match the other texts.
QLocale interfaceLocale() {
    // QLocale names join language and territory with an underscore, so fr-FR is looked up as
    // fr_FR.
    return QLocale(QString::fromStdString(Traductions::langue).replace('-', '_'));
}

}  // namespace

// The minimum must not lie after the maximum, because std::clamp needs ordered bounds. The
// starting value is clamped and shown without a valueChanged.
DateSpinner::DateSpinner(QDate minimum, QDate maximum, QDate value, const TextStyle& itemStyle,
                         QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum) {
    for (int w = Day; w <= Year; ++w) {
        auto* wheel = new QListWidget(this);
        // The list items' style, one name for the three wheels.
        wheel->setObjectName("new");
        wheel->setFont(itemStyle.qfont());
        wheel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        wheel->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        wheel->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        wheel->setSelectionMode(QAbstractItemView::SingleSelection);
        wheel->setFocusPolicy(Qt::NoFocus);
        wheel->setStyleSheet(QString("QListWidget#new { background: %1; color: %2; border: none; }"
                                     "QListWidget#new::item:selected { background: %3; color: %2;"
                                     " border-top: 2px solid %4; border-bottom: 2px solid %4; }")
                                 .arg(hex(Config::COLOR_BACKGROUND_2), hex(Config::COLOR_TXT_DARK),
                                      hex(0xD4E6F2), hex(Config::COLOR_ICONE)));
        // Row 0 is the blank one and -1 means no current row, so neither is a pick. Entry n sits
        // in row n + 1, hence the row - 1.
        connect(wheel, &QListWidget::currentRowChanged, this, [this, w](int row) {
            if (!filling_ && row >= 1) picked(Wheel(w), row - 1);
        });
        wheels_[w] = wheel;
    }
    value_ = std::clamp(value, minimum_, maximum_);
    fillWheels();
}

void DateSpinner::setValue(QDate date) {
    date = std::clamp(date, minimum_, maximum_);
    // An unchanged date stops here, so setting the same value again from a valueChanged handler
    // does not loop.
    if (date == value_) return;
    value_ = date;
    fillWheels();
    emit valueChanged(value_);
}

// Brings the wheels in line with value_: the number of days follows the month, the years follow
// the range. It must run after value_ is set.
void DateSpinner::fillWheels() {
    filling_ = true;
    const QLocale locale = interfaceLocale();
    auto fill = [](QListWidget* wheel, const QStringList& texts) {
        // Equal counts mean equal texts here, since days always run from 1, months are always
        // twelve and the years' range is fixed. Skipping the rebuild keeps the rows in place when,
        // say, March gives way to May.
        if (wheel->count() == texts.size() + PADDING_ROWS) return;
        wheel->clear();
        // Blank rows around the entries let the first and the last reach the
        // picked row's place too.
        auto blank = [wheel] { (new QListWidgetItem(wheel))->setFlags(Qt::NoItemFlags); };
        blank();
        for (const QString& text : texts) {
            auto* item = new QListWidgetItem(text, wheel);
            item->setTextAlignment(Qt::AlignCenter);
        }
        // One blank went in above, so this adds the other two. With four rows in view and the
        // picked one second, the last entry needs two rows beneath it to scroll that far.
        for (int i = 1; i < PADDING_ROWS; ++i)
            blank();
    };
    QStringList days, months, years;
    for (int d = 1; d <= value_.daysInMonth(); ++d)
        days << QString::number(d);
    for (int m = 1; m <= 12; ++m)
        months << locale.monthName(m, QLocale::ShortFormat);
    for (int y = minimum_.year(); y <= maximum_.year(); ++y)
        years << QString::number(y);
    fill(wheels_[Day], days);
    fill(wheels_[Month], months);
    fill(wheels_[Year], years);
    filling_ = false;
    showValue();
    // New items have no size hint yet, so the layout is run again. The handler does not read its
    // event, which is why null will do.
    resizeEvent(nullptr);
}

// Moves the wheels to value_ without reporting a pick. For the 15th, rows[Day] is 14: row 15
// becomes current and row 14, the entry before it, goes to the top.
void DateSpinner::showValue() {
    filling_ = true;
    const std::array<int, 3> rows{value_.day() - 1, value_.month() - 1,
                                  value_.year() - minimum_.year()};
    for (int w = Day; w <= Year; ++w) {
        wheels_[w]->setCurrentRow(rows[w] + 1);
        // The picked row of every wheel stays second from the top, in one band.
        wheels_[w]->scrollToItem(wheels_[w]->item(rows[w]), QAbstractItemView::PositionAtTop);
    }
    filling_ = false;
}

QListWidgetItem* DateSpinner::entry(Wheel which, int index) const {
    return wheels_[which]->item(index + 1);
}

void DateSpinner::picked(Wheel which, int row) {
    int day = value_.day(), month = value_.month(), year = value_.year();
    if (which == Day) day = row + 1;
    if (which == Month) month = row + 1;
    if (which == Year) year = minimum_.year() + row;
    // Shortens the day before the date is built, since QDate(2023, 2, 31) would be invalid:
    // picking February from 31 January 2023 gives the 28th.
    day = std::min(day, QDate(year, month, 1).daysInMonth());
    QDate chosen = std::clamp(QDate(year, month, day), minimum_, maximum_);
    if (chosen == value_) {
        showValue();  // a pick outside the range goes back to the range's end
        return;
    }
    value_ = chosen;
    fillWheels();
    emit valueChanged(value_);
}

void DateSpinner::resizeEvent(QResizeEvent*) {
    // Each row is a third of the spinner wide and a quarter of it high.
    const int w = width() / 3, h = std::max(1, height() / 4);
    // The last wheel takes the remainder of the division, so a width of 100 splits into 33, 33 and
    // 34 with no gap at the right.
    for (int i = 0; i < 3; ++i) {
        QListWidget* wheel = wheels_[i];
        wheel->setGeometry(i * w, 0, i == 2 ? width() - 2 * w : w, height());
        for (int r = 0; r < wheel->count(); ++r)
            wheel->item(r)->setSizeHint(QSize(w, h));
    }
    // New row heights shift what is in view, so the picked rows are scrolled back into the band.
    showValue();
}
