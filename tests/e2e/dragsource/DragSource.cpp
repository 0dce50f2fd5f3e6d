// A drag source for the end-to-end drop checks: a small window that, pressed
// and dragged with the left button, starts a drag whose only data is a
// text/uri-list of exactly the bytes of its first argument. So a check can
// send what other programs send (a name that is not UTF-8, file://localhost/)
// rather than what Qt itself would build for a local file.
//   dragsource URI_LIST_BYTES
// Prints "drop action 1" when the drop was taken as a copy ("drop action 0"
// when refused or cancelled), then serves the data until it is ended, or
// exits after 20 s: 0 for a copy, 1 otherwise, 2 for a wrong command line.

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <utility>

namespace {

const QString UriListType = QStringLiteral("text/uri-list");

// Hands out the bytes as given. QMimeData::setData would parse a
// text/uri-list into URLs and write them out again in Qt's own spelling.
class RawUriList : public QMimeData {
  public:
    explicit RawUriList(QByteArray bytes) : uriList(std::move(bytes)) {}
    QStringList formats() const override { return {UriListType}; }
    bool hasFormat(const QString& type) const override { return type == UriListType; }

  protected:
    QVariant retrieveData(const QString& type, QMetaType) const override {
        return type == UriListType ? QVariant(uriList) : QVariant();
    }

  private:
    QByteArray uriList;
};

class DragSource : public QWidget {
  public:
    explicit DragSource(QByteArray bytes) : uriList(std::move(bytes)) {
        setWindowTitle(QStringLiteral("drag source"));
        setFixedSize(160, 120);
        quitLater.setSingleShot(true);
        connect(&quitLater, &QTimer::timeout, this,
                [this] { QCoreApplication::exit(dropAction == Qt::CopyAction ? 0 : 1); });
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        pressed = event->button() == Qt::LeftButton;
        pressedAt = event->position().toPoint();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (!pressed || !(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - pressedAt).manhattanLength() < QApplication::startDragDistance())
            return;
        pressed = false;
        auto* drag = new QDrag(this);
        drag->setMimeData(new RawUriList(uriList));
        Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("drop action %d\n", static_cast<int>(action));
        std::fflush(stdout);
        // The target asks for the data only after the drop, so the drag (and
        // this program) must live on until it has: the check ends us.
        dropAction = action;
        quitLater.start(std::chrono::seconds(20));
    }

  private:
    QByteArray uriList;
    bool pressed = false;
    QPoint pressedAt;
    Qt::DropAction dropAction = Qt::IgnoreAction;
    QTimer quitLater;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dragsource URI_LIST_BYTES\n");
        return 2;
    }
    // Taken from argv before Qt sees it, so no byte is decoded.
    QByteArray uriList(argv[1]);
    QApplication app(argc, argv);
    DragSource window(uriList);
    window.show();
    return app.exec();
}
