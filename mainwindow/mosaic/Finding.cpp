#include "mainwindow/Unit1.h"

#include "widgets/TApplication.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace {

// The menu's check items and the kinds each stands for: card and account
// numbers are one item.
struct FindGroup {
    const char* Item;
    std::vector<FindKind> Kinds;
};

const std::array<FindGroup, 5>& FindGroups() {
    static const std::array<FindGroup, 5> groups{{
        {"电子邮件", {FindKind::Email}},
        {"电话号码", {FindKind::Phone}},
        {"卡号和账号", {FindKind::Card, FindKind::Iban}},
        {"网址", {FindKind::Url}},
        {"所有文字", {FindKind::Text}},
    }};
    return groups;
}

std::string_view Trimmed(std::string_view Text) {
    const auto first = Text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return Text.substr(first, Text.find_last_not_of(' ') + 1 - first);
}

// The kinds a setting's value names, commas between them (spaces around a
// name allowed); nothing when it names anything else. An empty value names
// no kind.
std::optional<std::vector<FindKind>> ParseKinds(std::string_view Value) {
    std::vector<FindKind> kinds;
    if (Trimmed(Value).empty())
        return kinds;
    while (true) {
        const auto comma = Value.find(',');
        const std::optional<FindKind> kind = ParseFindKind(Trimmed(Value.substr(0, comma)));
        if (!kind)
            return std::nullopt;
        kinds.push_back(*kind);
        if (comma == std::string_view::npos)
            return kinds;
        Value.remove_prefix(comma + 1);
    }
}

// Checks the items of the groups that Kinds names (a group is checked when
// it names any of them) and unchecks the others.
void CheckKinds(const std::vector<QAction*>& Items, const std::vector<FindKind>& Kinds) {
    for (std::size_t g = 0; g < FindGroups().size(); ++g) {
        const std::vector<FindKind>& own = FindGroups()[g].Kinds;
        Items[g]->setChecked(std::any_of(own.begin(), own.end(), [&](FindKind K) {
            return std::find(Kinds.begin(), Kinds.end(), K) != Kinds.end();
        }));
    }
}

std::int64_t AreaOf(const QRect& R) {
    return std::int64_t{R.width()} * R.height();
}

} // namespace

// Only the boxes cross back to the window: the text read stays on the
// reading's thread and goes with the items there.
struct TForm1::FoundBoxes {
    std::vector<TRect> Boxes;
};

// Below the fills: the item that reads the picture, then the kinds it looks
// for, each checked on its own.
void TForm1::BuildFindMenu() {
    FillMenu->addSeparator();
    QAction* find = FillMenu->addAction(QString::fromUtf8("查找要遮盖的内容\tCtrl+F"));
    find->setObjectName("FindToCover");
    connect(find, &QAction::triggered, this, [this] { App.Guarded([&] { FindToCover(); }); });
    for (const FindGroup& group : FindGroups()) {
        QAction* item = FillMenu->addAction(QString::fromUtf8(group.Item));
        item->setCheckable(true);
        FindItemsChecked.push_back(item);
    }
    CheckKinds(FindItemsChecked, DefaultFindKinds());
    NothingFoundTimer.setSingleShot(true);
    connect(&NothingFoundTimer, &QTimer::timeout, this,
            [this] { App.Guarded([&] { App.ShowMessage(QString::fromUtf8("没有找到要遮盖的内容。")); }); });
}

void TForm1::ReadFindSetting(const std::string& Value) {
    CheckKinds(FindItemsChecked, ParseKinds(Value).value_or(DefaultFindKinds()));
}

std::string TForm1::FindSettingText() const {
    std::string text;
    for (const FindKind kind : CheckedFindKinds())
        text += (text.empty() ? "" : ",") + std::string(FindKindName(kind));
    return text;
}

std::vector<FindKind> TForm1::CheckedFindKinds() const {
    std::vector<FindKind> kinds;
    for (std::size_t g = 0; g < FindGroups().size(); ++g)
        if (FindItemsChecked[g]->isChecked())
            kinds.insert(kinds.end(), FindGroups()[g].Kinds.begin(), FindGroups()[g].Kinds.end());
    return kinds;
}

// The reading gets a snapshot and the kinds checked now, and the finder is
// chosen here, on the window's thread.
void TForm1::FindToCover() {
    if (!Suggestions.empty() || Reading != nullptr) {
        ForgetFound();
        return;
    }
    const TBitmap& picture = Doc.WorkingPicture();
    if (picture.Empty())
        return;
    FindOptions options;
    options.Kinds = CheckedFindKinds();
    Finder finder = FinderSeam ? FinderSeam : Finder(FindItems);
    ReadingResult = std::make_shared<FoundBoxes>();
    Reading = std::make_unique<PictureWorker>(picture.Height(),
                                              [snapshot = Doc.Snapshot(), options, finder = std::move(finder),
                                               result = ReadingResult](const RowProgress& Progress) {
                                                  for (const FoundItem& item : finder(snapshot, options, Progress))
                                                      result->Boxes.push_back(item.Box);
                                              });
    FollowBackgroundWork();
}

// A reading that failed shows its error as a save's error is shown; one
// that found nothing says so in the simple box, from the event loop.
void TForm1::ReadingEnded() {
    const std::exception_ptr error = Reading->Result();
    Reading.reset();
    const std::shared_ptr<FoundBoxes> found = std::exchange(ReadingResult, nullptr);
    if (error) {
        WorkErrors.push_back(error);
        return;
    }
    for (const TRect& box : found->Boxes)
        Suggestions.push_back({box, true});
    if (Suggestions.empty()) {
        NothingFoundTimer.start(0);
        return;
    }
    ShowSuggestions();
}

void TForm1::ShowSuggestions() {
    const TBitmap& picture = Doc.WorkingPicture();
    std::vector<CellMark> marks;
    for (const Suggestion& s : Suggestions)
        marks.push_back({ToQRect(RectArea(picture.Width(), picture.Height(), s.Box.Left, s.Box.Top,
                                          s.Box.Right - s.Box.Left, s.Box.Bottom - s.Box.Top, UpDown2->Position())),
                         s.On});
    Image1->SetMarks(std::move(marks));
}

// A dropped reading is cancelled and let go of once it has stopped, so
// that the window never waits for it.
void TForm1::ForgetFound() {
    if (Reading != nullptr) {
        Reading->Cancel();
        DroppedReadings.push_back(std::move(Reading));
        ReadingResult.reset();
    }
    if (Suggestions.empty())
        return;
    Suggestions.clear();
    Image1->SetMarks({});
}

bool TForm1::ToggleSuggestion(int X, int Y) {
    const std::vector<CellMark>& marks = Image1->Marks();
    std::size_t hit = marks.size();
    for (std::size_t k = 0; k < marks.size() && k < Suggestions.size(); ++k) {
        const QRect& cells = marks[k].Cells;
        if (cells.contains(X, Y) && (hit == marks.size() || AreaOf(cells) < AreaOf(marks[hit].Cells)))
            hit = k;
    }
    if (hit == marks.size())
        return false;
    Suggestions[hit].On = !Suggestions[hit].On;
    ShowSuggestions();
    return true;
}

// With none shown (a reading may be under way) it does nothing.
void TForm1::CoverSuggestions() {
    if (Suggestions.empty())
        return;
    std::vector<TRect> boxes;
    for (const Suggestion& s : Suggestions)
        if (s.On)
            boxes.push_back(s.Box);
    ForgetFound();
    if (boxes.empty())
        return;
    Doc.PaintRects(boxes, UpDown2->Position());
    LockCellSize(true);
}
