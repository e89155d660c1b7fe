#pragma once
// Field lists of the budget replies, in the order and with the types the
// screen's record sets expect (calculated and aggregate fields not sent), and
// the line sums GetItemProd delivers with the lines.
#include "platform/dataset/packet.h"

#include <QList>

namespace eventos::server {

namespace layout {
QList<dataset::PacketField> orcaFesta();   // cdsOrcaFesta
QList<dataset::PacketField> paramOrca();   // cdsParamOrca
QList<dataset::PacketField> itemOrca();    // cdsItemOrca
QList<dataset::PacketField> totalizacao(); // cdsTotalizacao
QList<dataset::PacketField> opcao();       // cdsOpcao
QList<dataset::PacketField> maoObra();     // cdsMaoObra
QList<dataset::PacketField> salao();       // cdsSalao
QList<dataset::PacketField> obsExt();      // cdsObsExt
QList<dataset::PacketField> tipo();        // cdsTipo
} // namespace layout

// Line total as the screen computes it: quantity times the unit price rounded
// to cents, minus discount, plus surcharge, in long double, rounded to cents.
double lineTotal(long double qt, long double vr, long double desc, long double acre);

struct LineSums {
    dataset::DataPacket totalizacao; // per totalisation group, every line
    dataset::DataPacket opcao;       // per option: its lines plus the common ones
};
// The same sums the screen rebuilds after each posted line: accumulated in the
// lines' order, groups and options matched without regard to case, the common
// amount (lines without option) added to every option; no option record when
// no line has one.
LineSums sumLines(const dataset::DataPacket& lines);

} // namespace eventos::server
