/*
 * Shows a hidden widget tree turned by quarter turns. relayout() derives the geometry and
 * toWidget_ from the content's size, the origin and the turns; painting uses that transform and
 * presses use its inverse, so both agree as long as relayout() follows each size change. An event
 * filter on the content calls it on resize.
 */
#include "interfaces/widgets/TurnedContainer.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

TurnedContainer::TurnedContainer(QWidget* content, QPointF origin, int quarterTurns,
                                 QWidget* parent)
    : QWidget(parent),
      content_(content),
      origin_(origin),
      quarterTurns_(((quarterTurns % 4) + 4) % 4) {
    // The content is painted by us, never shown as a child window of its own.
    content_->setParent(this);
    content_->setAttribute(Qt::WA_DontShowOnScreen);
    content_->hide();
    content_->installEventFilter(this);
    relayout();
}

// A turn about the corner can move the rectangle to negative coordinates: content of 100 x 40
// turned once covers x from -40 to 0 and y from 0 to 100, before the origin is added.
QRectF TurnedContainer::boundsInParent() const {
    QTransform turn;
    turn.rotate(90.0 * quarterTurns_);
    QRectF turned = turn.mapRect(QRectF(QPointF(0, 0), QSizeF(content_->size())));
    return turned.translated(origin_);
}

void TurnedContainer::relayout() {
    QRectF bounds = boundsInParent();
    setGeometry(bounds.toAlignedRect());
    // content -> parent: turn about the origin; parent -> widget: minus our corner.
    QTransform turn;
    turn.rotate(90.0 * quarterTurns_);
    // The left factor applies first: turn, then shift. The shift uses geometry(), which
    // toAlignedRect() has widened to whole pixels, so a fractional origin keeps its fraction.
    toWidget_ = turn * QTransform::fromTranslate(origin_.x() - geometry().x(),
                                                 origin_.y() - geometry().y());
    update();
}

void TurnedContainer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setTransform(toWidget_);
    // DrawChildren alone leaves out the content's own window background.
    content_->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

void TurnedContainer::mousePressEvent(QMouseEvent* event) {
    emit pressed(widgetToContent().map(event->position()));
}

bool TurnedContainer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::Resize) relayout();
    // The event is passed on, so the content still handles its own resize.
    return QWidget::eventFilter(watched, event);
}
