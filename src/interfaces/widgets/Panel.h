#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

// A panel: one background colour over its whole surface, no inner margin, and
// a title bar above its content that stays blank unless a title is set.
class Panel : public QWidget {
    Q_OBJECT
  public:
    explicit Panel(QColor background, QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    // The area beneath the title bar, where the content goes.
    QWidget* content() const { return content_; }

    // The title bar's height, a fixed share of the screen height.
    static int titleBarHeight(double stageHeight);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QLabel* title_;
    QWidget* content_;
};
