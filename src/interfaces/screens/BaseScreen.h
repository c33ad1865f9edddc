#pragma once

#include <QWidget>

class Panel;

// The base of every screen: a panel in the background colour holding one
// group of the usable screen's size, to which the screen adds its widgets
// where the builders of Main put them.
class BaseScreen : public QWidget {
    Q_OBJECT
  public:
    BaseScreen();

    // Releases what the screen holds beyond its widgets, before the navigator
    // deletes it (the camera screen stops its scanner here).
    virtual void dispose() {}

    // Adds a widget built by Main's builders to the group, where they placed it.
    template <class W>
    W* add(W* widget) {
        addToGroup(widget);
        return widget;
    }

    Panel* panel;
    QWidget* group;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void addToGroup(QWidget* widget);
};
