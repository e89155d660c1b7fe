// Every reply of the server, against the record set of the screen that
// receives it: each data field the set lists arrives with its type and, for
// texts, its size. A field the reply lacks would be refused by the set; a
// size that differs would cut or pad what the user sees.
#include "screen/data/budget_sets.h"
#include "tests/server/server_fixture.h"

#include <QDate>

using namespace eventos::servertest;
using eventos::dataset::DataPacket;
using eventos::dataset::FieldDef;
using eventos::dataset::FieldKind;
using eventos::dataset::FieldType;
using eventos::dataset::fieldTypeName;

namespace fields = eventos::screen::fields;

namespace {

QString today() {
    return QDate::currentDate().toString(Qt::ISODate);
}

// The set's data fields the packet lacks or carries with another type or size.
QStringList misfits(const QList<FieldDef>& set, const DataPacket& packet) {
    QStringList out;
    for (const FieldDef& f : set) {
        if (f.kind != FieldKind::Data)
            continue;
        const int at = packet.indexOf(f.name);
        if (at < 0) {
            out << f.name + QStringLiteral(": ausente");
            continue;
        }
        const auto& sent = packet.fields.at(at);
        const bool sized = f.type == FieldType::String || f.type == FieldType::Fixed;
        if (sent.type != f.type || (sized && sent.size != f.size))
            out << QStringLiteral("%1: %2(%3) em vez de %4(%5)")
                       .arg(f.name, fieldTypeName(sent.type))
                       .arg(sent.size)
                       .arg(fieldTypeName(f.type))
                       .arg(sized ? f.size : 0);
    }
    return out;
}

} // namespace

class ReplyLayout : public ServerTest {};

TEST_F(ReplyLayout, EveryReplyCarriesEveryFieldOfItsSetWithTypeAndSize) {
    const QJsonArray budget{"0001", "0000000001", "00"};
    struct {
        const char* set;
        const char* method;
        QJsonArray params;
        int position; // -1: the reply is the packet
        QList<FieldDef> fields;
    } cases[] = {
        {"cdsOrcaFesta",
         "GetOrcamento",
         {"0001", "", "T", "", "T", "", "", "T"},
         0,
         fields::orcaFesta()},
        {"cdsParamOrca",
         "GetOrcamento",
         {"0001", "", "T", "", "T", "", "", "T"},
         1,
         fields::paramOrca()},
        {"cdsItemOrca", "GetItemProd", budget, 0, fields::itemOrca()},
        {"cdsTotalizacao", "GetItemProd", budget, 1, fields::totalizacao()},
        {"cdsOpcao", "GetItemProd", budget, 2, fields::opcao()},
        {"cdsMaoObra", "GetItemProd", budget, 3, fields::maoObra()},
        {"cdsSalao", "GetItemProd", budget, 5, fields::salao()},
        {"cdsMaoObra", "GetGeral", budget, 0, fields::maoObra()},
        {"cdsObsExt", "GetGeral", budget, 3, fields::obsExt()},
        {"cdsSalao", "GetGeral", budget, 4, fields::salao()},
        {"cdsTipo", "GetTipo", {""}, -1, fields::tipo()},
        {"cdsTipo", "GetTipo", {"01"}, -1, fields::tipo()},
        {"cdsItemPrecoBase",
         "GetPrecoBase",
         {"01", "00", "0000000001", "0001", today(), 150},
         -1,
         fields::itemPrecoBase()},
        {"cdsMaoObraPrecoBase",
         "GetMaoObraPrecoBase",
         {"0001", "0000000001", "00", "01", today()},
         -1,
         fields::maoObraPrecoBase()},
        {"cdsPesqProd", "GetProdPreco", {"P", "01", "", 150}, -1, fields::pesqProd()},
        {"cdsPesqGrupProd",
         "GetProdPreco",
         {"G", "", "1.01.0001", 150},
         -1,
         fields::pesqGrupProd()},
        {"cdsCustoPesqProd", "GetCustoPesqProd", {"0002"}, -1, fields::custoPesqProd()},
        {"cdsValorTot",
         "GetCompCusto",
         {"0002", "0000000001", "01", "P", "C"},
         -1,
         fields::valorTot()},
        {"cdsVerifQtItem",
         "GetVerifQtItem",
         {"0000000001", "00", "0001", "0000000001"},
         -1,
         fields::verifQtItem()},
        {"cdsPrazoProd", "GetPrazoProd", {"1.01.0001"}, -1, fields::prazoProd()},
        {"cdsPesqProdMao", "GetProdMObra", {"01", "", 150}, -1, fields::pesqProdMao()},
        {"cdsPesqSalao", "getPesqSalao", {"01", 150, "T"}, -1, fields::pesqSalao()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " -> " + c.set);
        const DataPacket p = packetAt(rpc().result(c.method, c.params), c.position);
        ASSERT_FALSE(p.fields.isEmpty());
        EXPECT_EQ("", misfits(c.fields, p).join("; ").toStdString());
    }
}
