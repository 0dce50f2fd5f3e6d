// A drag source for the end-to-end drop checks: a small window that, pressed
// and dragged with the left button, starts a drag whose data is a
// text/uri-list of exactly the bytes of its first argument (none when it is
// empty), and for each TYPE FILE after it the bytes of FILE as TYPE. So a
// check can send what other programs send (a name that is not UTF-8,
// file://localhost/, a web browser's picture) rather than what Qt itself
// would build for a local file.
//   dragsource URI_LIST_BYTES [TYPE FILE]...
// Prints "drop action 1" when the drop was taken as a copy ("drop action 0"
// when refused or cancelled), then serves the data until it is ended, or
// exits after 20 s: 0 for a copy, 1 otherwise, 2 for a wrong command line.

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include "tests/RawMimeData.h"

#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

const QString UriListType = QStringLiteral("text/uri-list");

using Contents = RawMimeData::Contents;

class DragSource : public QWidget {
  public:
    explicit DragSource(Contents Offered) : Items(std::move(Offered)) {
        setWindowTitle(QStringLiteral("drag source"));
        setFixedSize(160, 120);
        QuitLater.setSingleShot(true);
        connect(&QuitLater, &QTimer::timeout, this,
                [this] { QCoreApplication::exit(DropAction == Qt::CopyAction ? 0 : 1); });
    }

  protected:
    void mousePressEvent(QMouseEvent* Event) override {
        Pressed = Event->button() == Qt::LeftButton;
        PressedAt = Event->position().toPoint();
    }

    void mouseMoveEvent(QMouseEvent* Event) override {
        if (!Pressed || !(Event->buttons() & Qt::LeftButton) ||
            (Event->position().toPoint() - PressedAt).manhattanLength() < QApplication::startDragDistance())
            return;
        Pressed = false;
        auto* drag = new QDrag(this);
        drag->setMimeData(new RawMimeData(Items));
        Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("drop action %d\n", static_cast<int>(action));
        std::fflush(stdout);
        // The target asks for the data only after the drop, so the drag (and
        // this program) must live on until it has: the check ends us.
        DropAction = action;
        QuitLater.start(std::chrono::seconds(20));
    }

  private:
    Contents Items;
    bool Pressed = false;
    QPoint PressedAt;
    Qt::DropAction DropAction = Qt::IgnoreAction;
    QTimer QuitLater;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: dragsource URI_LIST_BYTES [TYPE FILE]...\n");
        return 2;
    }
    // Taken from argv before Qt sees it, so no byte is decoded.
    Contents contents;
    if (argv[1][0] != '\0')
        contents.emplace_back(UriListType, QByteArray(argv[1]));
    for (int i = 2; i + 1 < argc; i += 2) {
        QFile file(QString::fromLocal8Bit(argv[i + 1]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "dragsource: cannot read %s\n", argv[i + 1]);
            return 2;
        }
        contents.emplace_back(QString::fromLatin1(argv[i]), file.readAll());
    }
    QApplication app(argc, argv);
    DragSource window(std::move(contents));
    window.show();
    return app.exec();
}
