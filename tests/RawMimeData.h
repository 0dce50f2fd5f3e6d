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

    explicit RawMimeData(Contents Offered) : Items(std::move(Offered)) {}
    QStringList formats() const override {
        QStringList types;
        for (const auto& item : Items)
            types << item.first;
        return types;
    }
    bool hasFormat(const QString& Type) const override { return formats().contains(Type); }

  protected:
    QVariant retrieveData(const QString& Type, QMetaType) const override {
        for (const auto& item : Items)
            if (item.first == Type)
                return item.second;
        return {};
    }

  private:
    Contents Items;
};
