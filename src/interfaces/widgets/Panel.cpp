#include "interfaces/widgets/Panel.h"

#include <QLabel>

#include "Main.h"

Panel::Panel(QColor background, QWidget* parent)
    : QWidget(parent), title_(new QLabel(this)), content_(new QWidget(this)) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    setPalette(palette);
    setContentsMargins(0, 0, 0, 0);
    TextStyle style = Main::police_foncee;
    style.size *= 0.45;
    style.align = Qt::AlignCenter;
    style.applyTo(*title_);
    title_->setObjectName("PanelTitle");
    title_->setTextFormat(Qt::PlainText);
    title_->setTextInteractionFlags(Qt::NoTextInteraction);
}

QString Panel::title() const {
    return title_->text();
}

void Panel::setTitle(const QString& title) {
    title_->setText(title);
}

// The group below the bar is the whole usable height, so the bar pushes its
// lowest rows out of the window: kept thin enough that the lowest widget of
// any screen (the adjustment's bar, down to 97 %) still shows whole.
int Panel::titleBarHeight(double stageHeight) {
    return int(stageHeight * 0.028);
}

void Panel::resizeEvent(QResizeEvent*) {
    int bar = titleBarHeight(Main::_stageHeight);
    title_->setGeometry(0, 0, width(), bar);
    content_->setGeometry(0, bar, width(), std::max(0, height() - bar));
}
