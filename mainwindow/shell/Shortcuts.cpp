#include "mainwindow/Unit1.h"

#include "widgets/TApplication.h"

#include <QKeyEvent>
#include <QToolButton>

// The keys every editor has, and those of the clipboard, the zoom and the
// fills. They are taken from the press itself, not by QShortcut or QAction:
// Qt matches those before the press is delivered, and AppMessage would never
// see it. TApplication::notify has handed the press
// to AppMessage before it reached the window; a press reaches the window
// when no control took it, and never from the file dialogs or a message
// box, which are windows of their own.
void TForm1::keyPressEvent(QKeyEvent* Event) {
    struct Binding {
        QKeyCombination Key;
        QToolButton* Ui::TForm1::*Button; // clicked; a disabled one does nothing
        void (TForm1::*Handler)();
    };
    static const Binding bindings[] = {
        {QKeyCombination(Qt::ControlModifier, Qt::Key_O), &Ui::TForm1::SpeedButton1, nullptr},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_S), &Ui::TForm1::SpeedButton2, nullptr},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Q), &Ui::TForm1::SpeedButton3, nullptr},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Z), nullptr, &TForm1::StrokeBack},
        {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z), nullptr, &TForm1::StrokeForward},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Y), nullptr, &TForm1::StrokeForward},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_V), nullptr, &TForm1::PastePicture},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_Insert), nullptr, &TForm1::PastePicture},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_C), nullptr, &TForm1::CopyPicture},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Equal), nullptr, &TForm1::ZoomIn},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Plus), nullptr, &TForm1::ZoomIn},
        {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Plus), nullptr, &TForm1::ZoomIn},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Minus), nullptr, &TForm1::ZoomOut},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_0), nullptr, &TForm1::ZoomActualSize},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_9), nullptr, &TForm1::ZoomToFit},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_1), nullptr, &TForm1::ChooseAverageFill},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_2), nullptr, &TForm1::ChooseSecureFill},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_3), nullptr, &TForm1::ChooseSolidFill},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_F), nullptr, &TForm1::FindToCover},
        {QKeyCombination(Qt::NoModifier, Qt::Key_Return), nullptr, &TForm1::CoverSuggestions},
        {QKeyCombination(Qt::NoModifier, Qt::Key_Enter), nullptr, &TForm1::CoverSuggestions},
    };
    const Qt::KeyboardModifiers modifiers =
        Event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    const QKeyCombination pressed(modifiers, static_cast<Qt::Key>(Event->key()));
    for (const Binding& binding : bindings) {
        if (binding.Key != pressed)
            continue;
        Event->accept();
        if (binding.Button)
            (this->*binding.Button)->click();
        else
            App.Guarded([&] { (this->*binding.Handler)(); });
        return;
    }
    QWidget::keyPressEvent(Event);
}
