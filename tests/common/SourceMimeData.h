#pragma once
// The data of a drag from another program, as the platform hands it over:
// a URI list as the bytes the source gave. (QMimeData::setData would read a
// URI list through QUrl, which turns bytes that are not UTF-8 into U+FFFD.)

#include <QMimeData>
#include <QStringList>
#include <QVariant>
#include <utility>

class SourceMimeData : public QMimeData {
public:
    explicit SourceMimeData(QByteArray uriList) : uriList_(std::move(uriList)) {}
    QStringList formats() const override { return {QStringLiteral("text/uri-list")}; }
    bool hasFormat(const QString& format) const override { return format == QStringLiteral("text/uri-list"); }

protected:
    QVariant retrieveData(const QString& format, QMetaType) const override {
        return format == QStringLiteral("text/uri-list") ? QVariant(uriList_) : QVariant();
    }

private:
    QByteArray uriList_;
};
