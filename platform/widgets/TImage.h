#pragma once

#include <TBitmap.h>

#include <QWidget>

#include <memory>

// The picture control: holds no picture object or one TBitmap (an empty one
// counts), paints it unscaled from (0, 0), sizes itself to a picture that is
// not empty, shows a cross-hair cursor and reports the mouse in client
// coordinates. Paints only the exposed part of the picture.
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

  private:
    std::unique_ptr<TBitmap> picture;
    bool autoSize = false;
};
