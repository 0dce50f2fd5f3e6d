#include "mainwindow/Unit1.h"

#include "widgets/TApplication.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QMenu>

#include <array>

namespace {

// The fills in the order of FillKind, each with its item of the menu and the
// colours of the cells outline while it is chosen: the outline's usual black
// and white for the average, green for the secure fill, red for the solid.
struct FillChoice {
    const char* Item;
    QColor Dark;
    QColor Light;
};

const std::array<FillChoice, 3>& Choices() {
    static const std::array<FillChoice, 3> choices{{
        {"平均马赛克", QColor(0, 0, 0), QColor(255, 255, 255)},
        {"安全马赛克", QColor(0, 96, 0), QColor(144, 255, 144)},
        {"纯色遮盖", QColor(160, 0, 0), QColor(255, 160, 160)},
    }};
    return choices;
}

// Opens the menu for a context-menu request on any widget it watches. Qt
// would hand the request of a disabled button to nobody.
class MenuOpener : public QObject {
  public:
    MenuOpener(QMenu* Opened, QObject* Parent) : QObject(Parent), Menu(Opened) {}
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() != QEvent::ContextMenu)
            return false;
        Menu->popup(static_cast<QContextMenuEvent*>(Event)->globalPos());
        return true;
    }

  private:
    QMenu* Menu;
};

} // namespace

// A right click anywhere on the tool bar, on its buttons (disabled ones too),
// labels, spinners and check box, opens the menu. Keys typed while it is
// open belong to it, as to a menu that runs its own loop: the arrow keys move
// in it and do not step through the folder.
void TForm1::BuildFillMenu() {
    FillMenu = new QMenu(this);
    FillMenu->setProperty(TApplication::OwnLoopProperty, true);
    auto* group = new QActionGroup(FillMenu);
    for (std::size_t k = 0; k < Choices().size(); ++k) {
        // After a tab, the menu shows the item's key in its column of keys;
        // the key itself is the window's (keyPressEvent), not the menu's.
        QAction* item = group->addAction(QString::fromUtf8(Choices()[k].Item) + QString("\tCtrl+%1").arg(k + 1));
        item->setCheckable(true);
        const auto kind = static_cast<FillKind>(k);
        connect(item, &QAction::triggered, this, [this, kind] { SetFill(kind); });
    }
    FillMenu->addActions(group->actions());
    BuildFindMenu();
    auto* opener = new MenuOpener(FillMenu, FillMenu);
    Panel1->installEventFilter(opener);
    for (QWidget* child : Panel1->findChildren<QWidget*>())
        child->installEventFilter(opener);
    SetFill(FillKind::Average);
}

void TForm1::SetFill(FillKind Kind) {
    Doc.SetFill(Kind);
    const auto k = static_cast<std::size_t>(Kind);
    FillMenu->actions().at(static_cast<qsizetype>(k))->setChecked(true);
    Image1->SetOutlineColours(Choices()[k].Dark, Choices()[k].Light);
}
