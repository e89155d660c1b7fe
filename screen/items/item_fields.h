#pragma once
// Names and small helpers the items part's files share: the product-line
// columns the checks, searches and drawing speak of.
#include "platform/dataset/dataset.h"

#include <QString>
#include <QStringList>

namespace eventos::screen::item_fields {

inline const QString kCDARVPROD = QStringLiteral("CDARVPROD");
inline const QString kCDSUBGRPRODREL = QStringLiteral("CDSUBGRPRODREL");
inline const QString kCDGRTOTAPROD = QStringLiteral("CDGRTOTAPROD");
inline const QString kQTITEMORCEVE = QStringLiteral("QTITEMORCEVE");

// The number columns typed with a decimal comma and kept in range by its rule.
inline const QStringList& numberColumns() {
    static const QStringList columns{QStringLiteral("QTITEMORCEVE"), QStringLiteral("QTADICORCEVE"),
                                     QStringLiteral("VRITEMORCEVE"), QStringLiteral("VRDESCITOREV"),
                                     QStringLiteral("VRACREITOREV")};
    return columns;
}

inline dataset::Field& field(dataset::DataSet& set, const char* name) {
    return set.fieldByName(QString::fromLatin1(name));
}

// Field and column names compare without regard to case.
inline bool sameText(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace eventos::screen::item_fields
