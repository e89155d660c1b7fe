/*
 * Builds the field lists that give the budget replies their column names, types and sizes. The
 * functions hold no state: budget.cpp passes most of them to queryPacket beside the matching
 * statement, and sumLines takes two as the fields of its totals. Rows of the header, line, labour,
 * hall and observation lists can come back as change packets, so a field added to one of those
 * must also be a column or a display field of its table in changes.cpp, or mapFields refuses the
 * packet.
 */
#include "server/methods/budget_layouts.h"

#include "server/methods/packets.h"

namespace eventos::server::layout {

// NRVERSORCEVE goes out so that it can come back among the old values of a delete, where
// applyChanges compares it with the stored one: a budget whose lines were changed since it was
// read is then not deleted. As a new value it is dropped.
QList<dataset::PacketField> orcaFesta() {
    return {str("CDFILIAL", 4),       str("NRORCAEVENTO", 10),     str("CDTIPOEVENTO", 3),
            str("CDTPSERVEVEN", 3),   flt("QTCONVORCEVE"),         str("CDPRECOBASE", 2),
            str("NMTPSERVEVEN", 45),  str("NMTIPOEVENTO", 40),     str("DSPRECOBASE", 30),
            str("CDPREBAMOBRA", 2),   str("CDTPRECEOREV", 2),      str("NMTPRECEOREV", 50),
            str("CDPREBAMOBRA_1", 2), fixedStr("NRSEQORCAEVE", 2), flt("VRSALAORCEVE"),
            flt("VRDESCORCEVE"),      fixedStr("IDTPORCAEVEN", 1), str("CDVENDEDOR", 4),
            str("CDOPEINCOREV", 12),  dateTime("DTINCLORCEVE"),    str("CDALTEORCEVE", 30),
            str("IDORCAPADRAO", 1),   str("CDOPEJUSTORC", 12),     flt("QTHREVENTO"),
            str("DSTITUORCEVE", 100), flt("NRVERSORCEVE"),
            flt("VRSALDIORCEVE")};
}

QList<dataset::PacketField> paramOrca() {
    return {flt("QTDIAVALORCA"),       str("CDMODPGMOBRA", 5),    str("CDPREBAMOBRA", 2),
            str("DSPRECOBASE", 30),    str("DSMODPGTO", 100),     str("CDGRPRODRELORCA", 1),
            str("CDGRPRODKITORCA", 1), str("CDGROPEPROPRAZO", 2), flt("VRPELIMITEOREV"),
            str("IDORIGPRUNITORE", 1), str("IDTPPRODPEDOREV", 1), str("CDTIPOCUSTO", 2),
            str("DSPRECOBASEIT", 30),  str("CDPBASEITEM", 2)};
}

// sumLines finds quantity, price, discount, surcharge, group and option here by name; renaming one
// raises no error but makes it count as 0 or blank.
QList<dataset::PacketField> itemOrca() {
    return {str("CDFILIAL", 4),        str("NRORCAEVENTO", 10),   str("NRITEMORCEVE", 10),
            str("CDPRODUTO", 10),      str("CDARVPROD", 20),      str("NMPRODUTO", 50),
            str("CDSUBGRPRODREL", 10), flt("QTITEMORCEVE"),       str("SGUNIDADE", 10),
            flt("QTADICORCEVE"),       flt("VRITEMORCEVE"),       flt("VRDESCITOREV"),
            flt("VRACREITOREV"),       str("CDGRTOTAPROD", 3),    str("NROPCAITOREV", 2),
            str("IDITOREVPROD", 1),    str("CDOPLIBPRORE", 12),   fixedStr("NRSEQORCAEVE", 2),
            str("CDGRUPPRODREL", 10),  str("NMSUBGRPROD", 40),    str("NRORDRELORCA", 2),
            str("IDORCAPADRAO", 1),    str("NRORDEMPRODSERV", 3), str("IDTIPOPRODOREV", 1),
            flt("VRSALAITOREV")};
}

// sumLines appends its rows by position, code and then total, so the order of these two fields is
// fixed.
QList<dataset::PacketField> totalizacao() {
    return {str("CDGRTOTAPROD", 3), flt("VRTOTAL")};
}

QList<dataset::PacketField> opcao() {
    return {str("NROPCAITOREV", 2), flt("VRTOTAL")};
}

// CDARVPROD lets applyChanges find the product of a labour row that comes back without CDPRODUTO.
QList<dataset::PacketField> maoObra() {
    return {str("NRTURNO", 2),           str("DSTURNO", 20),   str("CDARVPROD", 25),
            str("NMPRODUTO", 50),        flt("QTPRODMOBRA"),   str("CDGRTOTAPROD", 4),
            flt("VRCOBRMOBRA"),          str("CDFILIAL", 4),   str("NRORCAEVENTO", 10),
            fixedStr("NRSEQORCAEVE", 2), str("CDPRODUTO", 10), flt("VRPAGOMOBRA")};
}

QList<dataset::PacketField> salao() {
    return {str("CDFILIAL", 4),    str("NRORCAEVENTO", 10), fixedStr("NRSEQORCAEVE", 2),
            str("CDSALAOEVEN", 3), str("NMSALAOEVEN", 50),  flt("VRCOBRSALAO")};
}

QList<dataset::PacketField> obsExt() {
    return {str("CDFILIAL", 4), str("NRORCAEVENTO", 10), str("NRSEQORCAEVE", 2),
            blob("TXOBSEXTOREV")};
}

QList<dataset::PacketField> tipo() {
    return {str("CDTPRECEOREV", 2), str("NMTPRECEOREV", 50)};
}

} // namespace eventos::server::layout
