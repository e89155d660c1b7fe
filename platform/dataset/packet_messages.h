#pragma once
// The refusals of the packet writers, worded once for the document codec
// (packet.cpp) and the text writer (packet_text.cpp), which must agree.
#include "platform/dataset/packet.h"

namespace eventos::dataset::detail {

// `what` names the row: "a linha 3", "a alteração 2".
inline PacketError rowSizeError(const QString& what, qsizetype got, qsizetype expected) {
    return PacketError(QStringLiteral("Não foi possível montar o pacote: %1 tem %2 valores; "
                                      "eram esperados %3.")
                           .arg(what)
                           .arg(got)
                           .arg(expected));
}

inline PacketError valueError(const QString& what, const QString& field, const QString& reason) {
    return PacketError(
        QStringLiteral("Não foi possível montar o pacote: em %1, o valor do campo \"%2\" %3.")
            .arg(what, field, reason));
}

} // namespace eventos::dataset::detail
