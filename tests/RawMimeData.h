#pragma once

#include <QMimeData>

#include <utility>
#include <vector>

// Data as another program hands it over in a drop or on the clipboard:
// exactly the given types, each with exactly its bytes. QMimeData::setData
// would parse a text/uri-list into URLs and spell them anew.
class RawMimeData : public QMimeData {
  public:
    using Contents = std::vector<std::pair<QString, QByteArray>>;

    explicit RawMimeData(Contents contents) : items(std::move(contents)) {}
    QStringList formats() const override {
        QStringList types;
        for (const auto& item : items)
            types << item.first;
        return types;
    }
    bool hasFormat(const QString& type) const override { return formats().contains(type); }

  protected:
    QVariant retrieveData(const QString& type, QMetaType) const override {
        for (const auto& item : items)
            if (item.first == type)
                return item.second;
        return {};
    }

  private:
    Contents items;
};
