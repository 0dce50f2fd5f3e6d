#pragma once

#include <TBitmap.h>

#include <QWidget>

#include <memory>

// The picture control: holds no picture object or one TBitmap (an empty one
// counts), paints it unscaled from (0, 0), sizes itself to a picture that is
// not empty, shows a cross-hair cursor and reports the mouse in client
// coordinates. Paints only the exposed part of the picture.
//
// Mouse capture: a press of any button is reported when the pointer is over
// the visible control, and anywhere while the control holds the mouse. It
// holds the mouse from a left press on it until the left button is released:
// moves and releases then come to it wherever the pointer is. A right or
// middle press holds nothing.
class TImage : public QWidget {
    Q_OBJECT
  public:
    explicit TImage(QWidget* parent = nullptr);

    bool HasPicture() const { return picture != nullptr; }
    // The bitmap held, created empty when there is none.
    TBitmap& Bitmap();
    // Drops the picture object: the control holds none afterwards.
    void ClearPicture();
    // To be called after the held bitmap was replaced: sizes the control to a
    // non-empty picture and marks it for repainting.
    void PictureChanged();

    void SetAutoSize(bool value) { autoSize = value; }

  signals:
    void MouseDown(Qt::MouseButton button, int x, int y);
    void MouseMove(int x, int y);
    void MouseUp(Qt::MouseButton button, int x, int y);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Watches the control's window: its presses, and a modal dialog that
    // blocks it.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Whether the widget under the pointer of this event is the control.
    bool UnderPointer(const QMouseEvent& event) const;
    // A press that counts for the control, at (x, y) of the control.
    void Press(Qt::MouseButton button, QPoint p);

    std::unique_ptr<TBitmap> picture;
    bool autoSize = false;
};
