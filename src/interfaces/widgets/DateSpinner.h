#pragma once

#include <QDate>
#include <QWidget>
#include <array>

#include "interfaces/widgets/TextStyle.h"

class QListWidget;
class QListWidgetItem;

// A date spinner: three wheels, day, month and year, between a first and a
// last day. Each wheel shows four rows; a tap on a row picks it. A day that
// the new month lacks becomes the month's last day.
class DateSpinner : public QWidget {
    Q_OBJECT
  public:
    enum Wheel { Day, Month, Year };

    DateSpinner(QDate minimum, QDate maximum, QDate value, const TextStyle& itemStyle,
                QWidget* parent = nullptr);

    QDate value() const { return value_; }
    // Clamps `date` to the range and shows it; reports a change.
    void setValue(QDate date);
    QDate minimum() const { return minimum_; }
    QDate maximum() const { return maximum_; }
    QListWidget* wheel(Wheel which) const { return wheels_[which]; }
    // A wheel's row for its `index`th entry (from 0: the first day, January,
    // the first year).
    QListWidgetItem* entry(Wheel which, int index) const;

  signals:
    void valueChanged(QDate value);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fillWheels();
    void picked(Wheel which, int row);
    void showValue();

    QDate minimum_, maximum_, value_;
    std::array<QListWidget*, 3> wheels_{};
    bool filling_ = false;
    // One blank row above the entries, two below.
    static constexpr int PADDING_ROWS = 3;
};
