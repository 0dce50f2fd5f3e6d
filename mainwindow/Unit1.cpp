/*
 * Builds the main window, wires its signals to its handlers and takes it down again. The controls
 * must exist before ConnectHandlers, which uses their pointers, and FormCreate runs last, so
 * signals raised during it already reach the handlers. The connections made here all run their
 * handler inside App.Guarded.
 */
#include "mainwindow/Unit1.h"

#include "widgets/TApplication.h"

#include <QCheckBox>
#include <QToolButton>

TForm1::TForm1(TApplication& Application) : App(Application) {
    // Registers the compiled-in resources by hand, which Qt needs when they are linked from a
    // static library; it comes before setupUi, which may load from them.
    Q_INIT_RESOURCE(quilto);
    setupUi(this);
    ApplyLayout();
    ConnectHandlers();
    FormCreate();
}

// The controls outlive this part of the window: what they report while the
// window is taken down (a lost mouse at its deactivation) reaches no handler.
TForm1::~TForm1() {
    FormDestroy();
    disconnect(Image1, nullptr, this, nullptr);
}

void TForm1::ConnectHandlers() {
    auto guard = [this](void (TForm1::*Handler)()) {
        return [this, Handler] { App.Guarded([&] { (this->*Handler)(); }); };
    };
    connect(SpeedButton1, &QToolButton::clicked, this, guard(&TForm1::SpeedButton1Click));
    connect(SpeedButton2, &QToolButton::clicked, this, guard(&TForm1::SpeedButton2Click));
    connect(SpeedButton3, &QToolButton::clicked, this, guard(&TForm1::SpeedButton3Click));
    connect(SpeedButton4, &QToolButton::clicked, this, guard(&TForm1::SpeedButton4Click));
    connect(&SessionEnd, &CloseRequestSignals::Requested, this, guard(&TForm1::CloseOnRequest));
    connect(UpDown1, &TUpDown::Click, this, guard(&TForm1::UpDown1Click));
    connect(UpDown2, &TUpDown::Click, this, guard(&TForm1::UpDown2Click));
    connect(CheckBox1, &QCheckBox::toggled, this, guard(&TForm1::CheckBox1Click));
    // The signal carries the modifiers last while the handler takes them second, so this one needs
    // its own lambda.
    connect(Image1, &TImage::MouseDown, this,
            [this](Qt::MouseButton Button, int X, int Y, Qt::KeyboardModifiers Shift) {
                App.Guarded([&] { Image1MouseDown(Button, Shift, X, Y); });
            });
    connect(Image1, &TImage::MouseMove, this, [this](int X, int Y) { App.Guarded([&] { Image1MouseMove(X, Y); }); });
    connect(Image1, &TImage::MouseUp, this,
            [this](Qt::MouseButton Button, int X, int Y) { App.Guarded([&] { Image1MouseUp(Button, X, Y); }); });
    // Only the interval is set here; the timer is not started.
    RectangleTimer.setInterval(RectangleTickMilliseconds);
    connect(&RectangleTimer, &QTimer::timeout, this, guard(&TForm1::RectangleTick));
    connect(Image1, &TImage::MouseLost, this, guard(&TForm1::MouseLost));
}
