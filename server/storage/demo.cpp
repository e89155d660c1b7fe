/*
 * Fills the database with a fixed demo set: lookup tables, a product catalogue with prices and
 * costs, branch parameters and six event budgets. kProducts is the common source, and the price
 * tables and the budget lines are both worked out from it with the same factors, so they agree
 * with each other. loadDemoData() writes codes before the rows that refer to them and does it all
 * in one transaction, so a failure leaves nothing behind. It does not look at what is already
 * stored; the caller has to ask isDatabaseEmpty() first.
 */
#include "server/storage/demo.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QStringList>

#include <cmath>
#include <optional>

namespace eventos::server {

namespace {

// One catalogue entry, from which loadDemoData() derives the PRODUTO row, the rows of three price
// bases, the costs and the shifts. Entries are initialised by position, so the field order must
// match the table below. A missing text is written as "" and not as a null pointer, because text()
// reads its first character.
struct Product {
    const char* code; // CDPRODUTO
    const char* tree; // CDARVPROD
    const char* name;
    const char* unit;
    const char* type; // P product, S service, M labour, H hall
    // Zero means none and is stored as NULL. It describes the product only: budget lines carry
    // their own discount, and this one does not enter their unit value.
    double discountPct;
    const char* totGroup;
    const char* subGroup; // report subgroup of group "1"; "" none
    const char* hall;     // hall of a hall product
    // Hours and minutes as text, such as "48:00". Labour and halls leave it empty, which is stored
    // as NULL.
    const char* leadTime; // HRLIMPRODORE
    // The full price, from which the other bases follow: base 02 takes 90% of it and base 03 a
    // factor by guest count.
    double price;         // base 01
    // Zero, as on the hall rents, means that no cost rows are written for the product.
    double cost;          // branch cost, type 01
};

// 42 products: food, drinks, services, decoration, labour and the hall rents.
const Product kProducts[] = {
    {"0000000001", "1.01.0001", "Coxinha de frango", "CENTO", "P", 0, "001", "0000000001", "",
     "48:00", 95.00, 52.10},
    {"0000000002", "1.01.0002", "Quibe frito", "CENTO", "P", 0, "001", "0000000001", "", "48:00",
     90.00, 48.35},
    {"0000000003", "1.01.0003", "Empada de palmito", "CENTO", "P", 5, "001", "0000000001", "",
     "48:00", 110.00, 61.40},
    {"0000000004", "1.01.0004", "Pão de queijo", "CENTO", "P", 0, "001", "0000000001", "", "24:00",
     70.00, 33.90},
    {"0000000005", "1.01.0005", "Canapé de salmão", "CENTO", "P", 0, "001", "0000000001", "",
     "24:00", 180.00, 104.00},
    {"0000000006", "1.02.0001", "Risoto de funghi", "KG", "P", 0, "001", "0000000002", "", "12:00",
     89.90, 47.25},
    {"0000000007", "1.02.0002", "Filé ao molho madeira", "KG", "P", 0, "001", "0000000002", "",
     "12:00", 129.90, 78.60},
    {"0000000008", "1.02.0003", "Frango com catupiry", "KG", "P", 0, "001", "0000000002", "",
     "12:00", 69.90, 35.80},
    {"0000000009", "1.02.0004", "Lasanha à bolonhesa", "KG", "P", 10, "001", "0000000002", "",
     "12:00", 74.50, 39.15},
    {"0000000010", "1.02.0005", "Picanha na brasa", "KG", "P", 0, "001", "0000000002", "", "12:00",
     149.00, 96.30},
    {"0000000011", "1.03.0001", "Bolo de casamento", "KG", "P", 0, "001", "0000000003", "", "72:00",
     120.00, 58.00},
    {"0000000012", "1.03.0002", "Docinhos finos", "CENTO", "P", 0, "001", "0000000003", "", "48:00",
     160.00, 82.50},
    {"0000000013", "1.03.0003", "Brigadeiro", "CENTO", "P", 0, "001", "0000000003", "", "24:00",
     85.00, 39.90},
    {"0000000014", "1.03.0004", "Mesa de frutas", "UN", "P", 0, "001", "0000000003", "", "12:00",
     450.00, 260.00},
    {"0000000015", "2.01.0001", "Refrigerante lata", "UN", "P", 0, "002", "0000000004", "", "06:00",
     6.50, 2.95},
    {"0000000016", "2.01.0002", "Suco natural", "L", "P", 0, "002", "0000000004", "", "06:00",
     18.00, 7.40},
    {"0000000017", "2.01.0003", "Água mineral", "UN", "P", 0, "002", "0000000004", "", "06:00",
     3.50, 1.20},
    {"0000000018", "2.01.0004", "Cerveja long neck", "UN", "P", 0, "002", "0000000004", "", "06:00",
     9.90, 4.85},
    {"0000000019", "2.01.0005", "Espumante nacional", "GARRF", "P", 8, "002", "0000000004", "",
     "24:00", 69.00, 38.00},
    {"0000000020", "2.01.0006", "Vinho tinto", "GARRF", "P", 0, "002", "0000000004", "", "24:00",
     79.00, 42.50},
    {"0000000021", "2.01.0007", "Café expresso", "UN", "P", 0, "002", "0000000004", "", "02:00",
     5.00, 1.60},
    {"0000000022", "2.01.0008", "Drink sem álcool", "UN", "P", 0, "002", "0000000004", "", "02:00",
     14.00, 5.30},
    {"0000000023", "3.01.0001", "Fotografia do evento", "SERV", "S", 0, "003", "0000000005", "",
     "96:00", 2500.00, 1600.00},
    {"0000000024", "3.01.0002", "Filmagem do evento", "SERV", "S", 5, "003", "0000000005", "",
     "96:00", 3200.00, 2100.00},
    {"0000000025", "3.01.0003", "DJ e som", "SERV", "S", 0, "003", "0000000005", "", "72:00",
     1800.00, 1150.00},
    {"0000000026", "3.01.0004", "Cerimonialista", "SERV", "S", 10, "003", "0000000005", "", "99:00",
     2200.00, 1400.00},
    {"0000000027", "3.01.0005", "Serviço de manobrista", "SERV", "S", 0, "003", "0000000005", "",
     "48:00", 900.00, 580.00},
    {"0000000028", "3.01.0006", "Segurança", "SERV", "S", 0, "003", "0000000005", "", "48:00",
     650.00, 410.00},
    {"0000000029", "4.01.0001", "Arranjo de mesa", "UN", "P", 12, "004", "0000000005", "", "72:00",
     85.00, 41.00},
    {"0000000030", "4.01.0002", "Toalha de linho", "UN", "P", 0, "004", "0000000005", "", "48:00",
     25.00, 9.50},
    {"0000000031", "4.01.0003", "Painel decorativo", "UN", "P", 15, "004", "0000000005", "",
     "72:00", 1200.00, 640.00},
    {"0000000032", "4.01.0004", "Iluminação cênica", "SERV", "S", 0, "004", "0000000005", "",
     "72:00", 1500.00, 900.00},
    {"0000000033", "5.01.0001", "Garçom", "PESSOA", "M", 0, "005", "", "", "", 180.00, 120.00},
    {"0000000034", "5.01.0002", "Copeira", "PESSOA", "M", 0, "005", "", "", "", 150.00, 100.00},
    {"0000000035", "5.01.0003", "Cozinheiro", "PESSOA", "M", 0, "005", "", "", "", 250.00, 170.00},
    {"0000000036", "5.01.0004", "Maître", "PESSOA", "M", 0, "005", "", "", "", 320.00, 220.00},
    {"0000000037", "5.01.0005", "Recepcionista", "PESSOA", "M", 0, "005", "", "", "", 160.00,
     110.00},
    {"0000000038", "5.01.0006", "Auxiliar de limpeza", "PESSOA", "M", 0, "005", "", "", "", 130.00,
     90.00},
    {"0000000039", "6.01.0001", "Locação Salão Cristal", "DIA", "H", 0, "006", "", "001", "",
     6000.00, 0},
    {"0000000040", "6.01.0002", "Locação Salão Jardim", "DIA", "H", 0, "006", "", "002", "",
     4500.00, 0},
    {"0000000041", "6.01.0003", "Locação Espaço Varanda", "DIA", "H", 0, "006", "", "003", "",
     3000.00, 0},
    {"0000000042", "6.01.0004", "Locação Salão Imperial", "DIA", "H", 0, "006", "", "004", "",
     9000.00, 0},
};

// Finds a catalogue entry by code, comparing the characters and not the pointers. An unknown code
// gives nullptr, but the budget loops use the result without a test, so each product code in a
// demo budget must exist in kProducts.
const Product* product(const char* code) {
    for (const auto& p : kProducts)
        if (QLatin1String(p.code) == QLatin1String(code))
            return &p;
    return nullptr;
}

// Rounds to two decimals, with halves going away from zero, so that derived amounts are stored as
// whole cents: 52.10 * 1.04 = 54.184 becomes 54.18.
double cents(double v) {
    return std::round(v * 100.0) / 100.0;
}

// Price base 03 charges by guest count: the full price up to 100 guests, 8%
// less from 101 to 300, 15% less above 300.
struct Tier {
    // Both ends belong to the tier and counts are whole guests: 100 still pays the full price and
    // 101 is the first to get 8% off.
    double from;
    // Without a value the tier has no upper end, which the price table stores as NULL.
    std::optional<double> to;
    double factor;
};
// These tiers are written to ITEMPRECOBASE as they stand and are also read by tierPrice(), so a
// change here moves the price list and the budgets of base 03 together. Keep them free of gaps and
// overlaps, since the first match wins.
const Tier kTiers[] = {{0, 100, 1.00}, {101, 300, 0.92}, {301, std::nullopt, 0.85}};

// Price of a product in base 03 for a number of guests. With 320 guests the third tier applies, so
// "0000000010" at 149.00 costs 149.00 * 0.85 = 126.65; with 80 guests it stays at 149.00.
double tierPrice(const Product& p, double guests) {
    for (const auto& t : kTiers)
        if (guests >= t.from && (!t.to || guests <= *t.to))
            return cents(p.price * t.factor);
    // Reached only by a count outside the tiers; whole counts from 0 upwards always find one.
    return p.price;
}

// Gives a null QVariant for "", so that an absent value is stored as NULL and not as an empty
// text. The text is read as UTF-8 because the names hold accented letters.
QVariant text(const char* s) {
    return *s ? QVariant(QString::fromUtf8(s)) : QVariant();
}

// One product line of a demo budget. The quantity is in the product's own unit: 3 of "0000000001",
// which is sold by the "CENTO", are three hundred pieces. Discount and surcharge are stored as
// given and do not change the unit value.
struct Line {
    const char* product;
    double qty;
    const char* option;
    double discount;
    double surcharge;
};
// Staff for one shift. The product should be one of type "M", because its catalogue price is
// charged and 65% of that price is recorded as paid.
struct Labour {
    const char* shift;
    const char* product;
    double qty;
};
// A whole demo budget, header and details together. It is filled by position in loadDemoData(), so
// a new or moved field means changing each initialiser there. Branch and number together identify
// a budget, as numbers start again at 1 in each branch.
struct Budget {
    const char* branch;
    const char* number;
    const char* eventType;
    const char* serviceType;
    double guests;
    const char* priceBase; // "" in cost mode
    const char* receipt;
    double hours;
    const char* title;
    QList<Line> lines;
    QList<Labour> labour;
    // Codes of the halls used. Each is matched with Product::hall to find the rent that is
    // charged.
    QList<const char*> halls;
    const char* observation; // rich text; "" none
};

} // namespace

// Counts branches and budgets together, so a single row in either table is enough to make the
// database count as used. The other tables are not looked at.
bool isDatabaseEmpty(Db& db) {
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM FILIAL) + (SELECT COUNT(*) FROM ORCAEVENTO)"));
    // If no row comes back the answer is false, so the demo data is not offered to a database
    // whose state is unknown.
    const bool empty = q.next() && q.value(0).toLongLong() == 0;
    q.finish();
    return empty;
}

// Loads the demo set in one write transaction. An exception from any insert leaves through the
// Transaction object, whose destructor rolls everything back, so the tables hold either the full
// set or none of it.
void loadDemoData(Db& db) {
    Transaction tx(db, /*write=*/true);
    // Db::exec() caches prepared statements by their text, so the inserts repeated in the loops
    // below are prepared once and then only bound again with new values.
    auto ins = [&](const char* sql, const QVariantList& values) {
        db.exec(QString::fromUtf8(sql), values);
    };

    for (const auto& [c, n] :
         {std::pair{"0001", "Matriz - São Paulo"}, std::pair{"0002", "Filial Campinas"}})
        ins("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (?, ?)", {c, QString::fromUtf8(n)});
    for (const auto& [c, n] : {std::pair{"001", "Casamento"},
                               {"002", "Aniversário"},
                               {"003", "Formatura"},
                               {"004", "Confraternização de empresa"},
                               {"005", "Batizado"}})
        ins("INSERT INTO TIPOEVENTO (CDTIPOEVENTO, NMTIPOEVENTO) VALUES (?, ?)",
            {c, QString::fromUtf8(n)});
    for (const auto& [c, n] : {std::pair{"001", "Buffet completo"},
                               {"002", "Coquetel"},
                               {"003", "Coffee break"},
                               {"004", "Churrasco"}})
        ins("INSERT INTO TIPOSERVEVEN (CDTPSERVEVEN, NMTPSERVEVEN) VALUES (?, ?)",
            {c, QString::fromUtf8(n)});
    for (const auto& [c, n] : {std::pair{"01", "Tabela padrão"},
                               {"02", "Tabela promocional"},
                               {"03", "Tabela por convidados"}})
        ins("INSERT INTO PRECOBASE (CDPRECOBASE, DSPRECOBASE) VALUES (?, ?)",
            {c, QString::fromUtf8(n)});
    for (const auto& [c, n] : {std::pair{"001", "Alimentação"},
                               {"002", "Bebidas"},
                               {"003", "Serviços"},
                               {"004", "Decoração"},
                               {"005", "Mão de obra"},
                               {"006", "Locação de salão"}})
        ins("INSERT INTO GRUPTOTAPROD (CDGRTOTAPROD, NMGRTOTAPROD) VALUES (?, ?)",
            {c, QString::fromUtf8(n)});
    for (const auto& [c, n] : {std::pair{"0000000001", "Salgados"},
                               {"0000000002", "Pratos quentes"},
                               {"0000000003", "Sobremesas"},
                               {"0000000004", "Bebidas"},
                               {"0000000005", "Serviços e decoração"}})
        ins("INSERT INTO SUBGRUPPROD (CDGRUPPROD, CDSUBGRPROD, NMSUBGRPROD) VALUES ('1', ?, ?)",
            {c, QString::fromUtf8(n)});
    for (const auto& [c, n] : {std::pair{"01", "Manhã"}, {"02", "Tarde"}, {"03", "Noite"}})
        ins("INSERT INTO TURNO (NRTURNO, DSTURNO) VALUES (?, ?)", {c, QString::fromUtf8(n)});
    for (const auto& [c, n] : {std::pair{"01", "À vista"},
                               {"02", "Parcelado em 3 vezes"},
                               {"03", "Entrada e saldo em 30 dias"}})
        ins("INSERT INTO TIPORECEORCEVE (CDTPRECEOREV, NMTPRECEOREV) VALUES (?, ?)",
            {c, QString::fromUtf8(n)});
    for (const auto& [c, n] : {std::pair{"01", "Custo médio"}, {"02", "Última compra"}})
        ins("INSERT INTO TIPOCUSTO (CDTIPOCUSTO, NMTIPOCUSTO) VALUES (?, ?)",
            {c, QString::fromUtf8(n)});
    // The capacities leave room for the demo budgets: 200 guests exactly fill "002", 80 exactly
    // fill "003", and the 320 guests of the largest budget need "004".
    struct Hall {
        const char* code;
        const char* name;
        double capacity;
    };
    for (const Hall& h : {Hall{"001", "Salão Cristal", 300}, Hall{"002", "Salão Jardim", 200},
                          Hall{"003", "Espaço Varanda", 80}, Hall{"004", "Salão Imperial", 600}})
        ins("INSERT INTO SALAOEVEN (CDSALAOEVEN, NMSALAOEVEN, QTCAPACSALAO) VALUES (?, ?, ?)",
            {h.code, QString::fromUtf8(h.name), h.capacity});

    const QDate always(2020, 1, 1);
    for (const auto& p : kProducts) {
        // The product's code is written twice, as its own key and as CDPRODESTO. The group "1" is
        // set only together with a subgroup, so the pair matches a key inserted into SUBGRUPPROD
        // above; labour and halls get NULL in both columns.
        ins("INSERT INTO PRODUTO (CDPRODUTO, CDARVPROD, NMPRODUTO, SGUNIDADE, CDPRODESTO, "
            "CDNVPRODUTO, "
            "IDTIPOPRODOREV, VRPEDESCPRODORC, CDGRTOTAPROD, CDGRUPPROD, CDSUBGRPROD, CDSALAOEVEN, "
            "HRLIMPRODORE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {p.code, p.tree, QString::fromUtf8(p.name), p.unit, p.code, "3", p.type,
             p.discountPct > 0 ? QVariant(p.discountPct) : QVariant(), p.totGroup,
             *p.subGroup ? QVariant("1") : QVariant(), text(p.subGroup), text(p.hall),
             text(p.leadTime)});
        const bool labour = QLatin1String(p.type) == QLatin1String("M");
        // Staff are paid 65% of the full price, and other products have NULL here. The amount is
        // the same in all three bases, whatever is charged: "0000000033" is paid 117.00 while the
        // customer pays 180.00 in base 01 and 162.00 in base 02.
        const QVariant paid = labour ? QVariant(cents(p.price * 0.65)) : QVariant();
        // 01: every product, valid since 2020 with no end.
        ins("INSERT INTO ITEMPRECOBASE (CDPRECOBASE, CDPRODUTO, DTINIVIGPRECO, DTFIMVIGPRECO, "
            "QTCONVINIPRECO, QTCONVFIMPRECO, VRITEPREBASE, VRPAGOMAOOBRA) VALUES ('01', ?, ?, "
            "NULL, 0, NULL, ?, ?)",
            {p.code, always, p.price, paid});
        // 02: a promotion; drinks' prices ended in 2023 and decoration's start
        // only in 2030, so those have no valid price today.
        const QString group = QLatin1String(p.totGroup);
        // The usual range of the promotion; the two tests below move one end of it for drinks and
        // decoration. No product belongs to both groups, so at most one end changes and the range
        // never turns backwards.
        QDate from = always, to = QDate(2099, 12, 31);
        if (group == QLatin1String("002"))
            to = QDate(2023, 12, 31);
        if (group == QLatin1String("004"))
            from = QDate(2030, 1, 1);
        // The promotion takes 10% off the full price, so 95.00 becomes 85.50. The same factor is
        // used for the budget lines of base 02 further down, and the two must change together.
        ins("INSERT INTO ITEMPRECOBASE (CDPRECOBASE, CDPRODUTO, DTINIVIGPRECO, DTFIMVIGPRECO, "
            "QTCONVINIPRECO, QTCONVFIMPRECO, VRITEPREBASE, VRPAGOMAOOBRA) VALUES ('02', ?, ?, ?, "
            "0, NULL, ?, ?)",
            {p.code, from, to, cents(p.price * 0.9), paid});
        // 03: guest-count tiers.
        for (const auto& t : kTiers)
            ins("INSERT INTO ITEMPRECOBASE (CDPRECOBASE, CDPRODUTO, DTINIVIGPRECO, DTFIMVIGPRECO, "
                "QTCONVINIPRECO, QTCONVFIMPRECO, VRITEPREBASE, VRPAGOMAOOBRA) VALUES ('03', ?, ?, "
                "NULL, ?, ?, ?, ?)",
                {p.code, always, t.from, t.to ? QVariant(*t.to) : QVariant(),
                 cents(p.price * t.factor), paid});
        // Both branches get the same costs. The second cost type is 4% above the first, so 2.95
        // becomes 3.068 and is stored as 3.07.
        if (p.cost > 0)
            for (const char* branch : {"0001", "0002"}) {
                ins("INSERT INTO CUSTOPRODUTO (CDFILIAL, CDPRODUTO, CDTIPOCUSTO, VRCUSTO) VALUES "
                    "(?, ?, '01', ?)",
                    {branch, p.code, p.cost});
                ins("INSERT INTO CUSTOPRODUTO (CDFILIAL, CDPRODUTO, CDTIPOCUSTO, VRCUSTO) VALUES "
                    "(?, ?, '02', ?)",
                    {branch, p.code, cents(p.cost * 1.04)});
            }
        if (labour) {
            // Cooks and cleaners work every shift; the others afternoon and night.
            const bool allDay = QLatin1String(p.code) == QLatin1String("0000000035") ||
                                QLatin1String(p.code) == QLatin1String("0000000038");
            // Shift "01" is the morning, and only the two codes tested above get a row for it.
            // They end up with three rows each and the other labour products with two.
            for (const char* shift : {"01", "02", "03"})
                if (allDay || QLatin1String(shift) != QLatin1String("01"))
                    ins("INSERT INTO MAOOBRATURNO (NRTURNO, CDPRODUTO) VALUES (?, ?)",
                        {shift, p.code});
        }
    }

    const QString payment =
        QStringLiteral("Sinal de 30% na assinatura e saldo até 10 dias antes do evento");
    // The main branch works with prices: it has 'P' where the Campinas row below has 'C', and it
    // names base '01' as its price base. The budgets further down follow the same split, with a
    // price base for branch "0001" and none for "0002".
    ins("INSERT INTO PARAMORCA (CDFILIAL, QTDIAVALORCA, CDMODPGMOBRA, CDPREBAMOBRA, DSMODPGTO, "
        "CDGRPRODRELORCA, "
        "CDGRPRODKITORCA, CDGROPEPROPRAZO, VRPELIMITEOREV, IDORIGPRUNITORE, IDTPPRODPEDOREV, "
        "CDTIPOCUSTO, "
        "CDPBASEITEM) VALUES ('0001', 30, '00001', '01', ?, '1', '2', '01', 10, 'P', 'P', '01', "
        "'01')",
        {payment});
    // The Campinas branch prices its lines at cost: no product price base.
    ins("INSERT INTO PARAMORCA (CDFILIAL, QTDIAVALORCA, CDMODPGMOBRA, CDPREBAMOBRA, DSMODPGTO, "
        "CDGRPRODRELORCA, "
        "CDGRPRODKITORCA, CDGROPEPROPRAZO, VRPELIMITEOREV, IDORIGPRUNITORE, IDTPPRODPEDOREV, "
        "CDTIPOCUSTO, "
        "CDPBASEITEM) VALUES ('0002', 15, '00002', '01', ?, '1', '2', '01', 5, 'C', 'P', '01', "
        "NULL)",
        {payment});

    // The budgets are chosen to cover the pricing cases. Branch "0001" has one in base 01, two in
    // base 03 with 80 and 320 guests, which land in the first and last tiers, and one in base 02.
    // Both budgets of "0002" leave the base empty and so run in cost mode. Within a branch the
    // numbers run without gaps from 1, and the counters at the end of this function repeat the
    // highest one.
    const QList<Budget> budgets = {
        {"0001",
         "0000000001",
         "001",
         "001",
         150,
         "01",
         "02",
         6.0,
         "Casamento clássico para 150 convidados",
         {{"0000000001", 3, "", 0, 0},
          {"0000000004", 2, "", 0, 0},
          {"0000000007", 25, "1", 0, 0},
          {"0000000006", 20, "2", 0, 0},
          {"0000000011", 12, "", 0, 0},
          {"0000000012", 4, "", 20, 0},
          {"0000000019", 30, "1", 0, 0},
          {"0000000016", 40, "2", 0, 0},
          {"0000000023", 1, "", 0, 0},
          {"0000000029", 15, "", 0, 10}},
         {{"03", "0000000033", 10}, {"03", "0000000035", 3}, {"03", "0000000036", 1}},
         {"001"},
         "<p>Cardápio sujeito à <b>confirmação</b> até 30 dias antes do evento.</p>"},
        {"0001",
         "0000000002",
         "002",
         "002",
         80,
         "03",
         "01",
         4.5,
         "Aniversário de 15 anos",
         {{"0000000005", 1, "", 0, 0},
          {"0000000003", 2, "", 0, 0},
          {"0000000013", 3, "", 0, 0},
          {"0000000022", 120, "", 0, 0},
          {"0000000025", 1, "", 0, 0}},
         {{"02", "0000000033", 4}, {"02", "0000000034", 2}},
         {"003"},
         "<p>Decoração nas cores <i>rosa e dourado</i>.</p>"},
        {"0001",
         "0000000003",
         "003",
         "004",
         320,
         "03",
         "03",
         5.25,
         "Formatura de Engenharia",
         {{"0000000010", 60, "", 0, 0},
          {"0000000008", 30, "1", 0, 0},
          {"0000000009", 30, "2", 0, 0},
          {"0000000018", 600, "", 0, 0},
          {"0000000015", 300, "", 0, 0},
          {"0000000027", 1, "", 0, 0},
          {"0000000028", 2, "", 0, 0}},
         {{"03", "0000000033", 16}, {"03", "0000000035", 4}, {"03", "0000000038", 3}},
         {"004"},
         ""},
        {"0001",
         "0000000004",
         "004",
         "003",
         50,
         "02",
         "01",
         2.0,
         "Coffee break de fim de ano",
         {{"0000000004", 1, "", 0, 0},
          {"0000000021", 100, "", 0, 0},
          {"0000000017", 100, "", 0, 0},
          {"0000000014", 1, "", 0, 0},
          {"0000000030", 6, "", 0, 0}},
         {{"01", "0000000034", 2}},
         {"003"},
         ""},
        {"0002",
         "0000000001",
         "001",
         "001",
         200,
         "",
         "02",
         7.0,
         "Casamento no campo",
         {{"0000000002", 3, "", 0, 0},
          {"0000000007", 30, "1", 0, 0},
          {"0000000010", 30, "2", 0, 0},
          {"0000000011", 15, "", 0, 0},
          {"0000000020", 40, "", 0, 0},
          {"0000000024", 1, "", 0, 0},
          {"0000000031", 1, "", 0, 0}},
         {{"03", "0000000033", 12}, {"03", "0000000037", 2}},
         {"002"},
         "<p>Prever gerador de energia para o espaço externo.</p>"},
        {"0002",
         "0000000002",
         "005",
         "002",
         60,
         "",
         "01",
         3.0,
         "Batizado",
         {{"0000000001", 1, "", 0, 0},
          {"0000000013", 2, "", 0, 0},
          {"0000000016", 15, "", 0, 0},
          {"0000000026", 1, "", 0, 0}},
         {{"02", "0000000034", 2}, {"02", "0000000037", 1}},
         {"003"},
         ""},
    };

    // A fixed moment instead of the current time, so each load gives the same rows. It is bound
    // through Db::toStorage() and stored as "2025-03-10T09:30:00".
    const QDateTime created(QDate(2025, 3, 10), QTime(9, 30));
    for (const Budget& b : budgets) {
        // An empty price base marks cost mode. The header then stores NULL as its base, and the
        // lines below take their unit value from the product's cost.
        const bool costMode = !*b.priceBase;
        // The header's own hall value stays 0: the halls are charged through their
        // lines, and the net total adds both.
        ins("INSERT INTO ORCAEVENTO (CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE, CDTIPOEVENTO, "
            "CDTPSERVEVEN, "
            "QTCONVORCEVE, CDPRECOBASE, CDPREBAMOBRA, CDTPRECEOREV, VRSALAORCEVE, VRDESCORCEVE, "
            "IDTPORCAEVEN, "
            "CDVENDEDOR, CDOPEINCOREV, DTINCLORCEVE, CDALTEORCEVE, IDORCAPADRAO, CDOPEJUSTORC, "
            "QTHREVENTO, "
            "DSTITUORCEVE) VALUES (?, ?, '00', ?, ?, ?, ?, '01', ?, ?, 0, 'O', NULL, 'MARIA', ?, "
            "?, 'S', "
            "'MARIA', ?, ?)",
            {b.branch, b.number, b.eventType, b.serviceType, b.guests, text(b.priceBase), b.receipt,
             0.0, created, b.number, b.hours, QString::fromUtf8(b.title)});
        // Lines are numbered from 1 within each budget and stored as ten digits with leading
        // zeros, so the third line is "0000000003" and sorting the text keeps the order.
        int item = 0;
        for (const Line& l : b.lines) {
            const Product& p = *product(l.product);
            // Starts from the cost or the full price, which is already right for cost mode and
            // base 01; the two tests below replace it for the other bases. Examples: 48.35 for
            // "0000000002" in cost mode, 126.65 for "0000000010" in base 03 with 320 guests, and
            // 63.00 for "0000000004" in base 02. The value is calculated and not read from
            // ITEMPRECOBASE, so the validity dates there play no part.
            double unit = costMode ? p.cost : p.price;
            if (!costMode && b.priceBase == QLatin1String("03"))
                unit = tierPrice(p, b.guests);
            if (!costMode && b.priceBase == QLatin1String("02"))
                unit = cents(p.price * 0.9);
            ++item;
            // Type, total group and report subgroup are copied from the catalogue into the line,
            // while quantity, option, discount and surcharge come from the budget. The unit value
            // is stored before discount and surcharge: the line with a discount of 20 keeps the
            // full 160.00.
            ins("INSERT INTO ITEMORCAEVENTO (CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE, NRITEMORCEVE, "
                "CDPRODUTO, "
                "QTITEMORCEVE, QTADICORCEVE, VRITEMORCEVE, VRDESCITOREV, VRACREITOREV, "
                "CDGRTOTAPROD, "
                "NROPCAITOREV, IDITOREVPROD, CDGRUPPRODREL, CDSUBGRPRODREL, IDORCAPADRAO, "
                "IDTIPOPRODOREV) "
                "VALUES (?, ?, '00', ?, ?, ?, 0, ?, ?, ?, ?, ?, 'N', ?, ?, 'S', ?)",
                {b.branch, b.number, QString::number(item).rightJustified(10, QLatin1Char('0')),
                 p.code, l.qty, unit, l.discount, l.surcharge, p.totGroup, text(l.option),
                 *p.subGroup ? QVariant("1") : QVariant(), text(p.subGroup), p.type});
        }
        // Labour is charged at the full price in each budget, in cost mode too, which agrees with
        // the '01' that the header stores as CDPREBAMOBRA. The paid share uses the same 65% as the
        // price tables and has to change with it.
        for (const Labour& m : b.labour) {
            const Product& p = *product(m.product);
            ins("INSERT INTO MAOOBRAORCAEVE (CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE, NRTURNO, "
                "CDPRODUTO, "
                "QTPRODMOBRA, CDGRTOTAPROD, VRCOBRMOBRA, VRPAGOMOBRA) VALUES (?, ?, '00', ?, ?, ?, "
                "'005', ?, ?)",
                {b.branch, b.number, m.shift, p.code, m.qty, p.price, cents(p.price * 0.65)});
        }
        // Looks through the catalogue for the product that stands for the hall and charges its
        // price. Each hall code appears on one product, so one row is written per hall. Base 03
        // applies the guest tiers, so "004" with 320 guests costs 9000.00 * 0.85 = 7650.00; other
        // budgets, also those in cost mode, take the full price, as the rents have no cost.
        for (const char* h : b.halls)
            for (const auto& p : kProducts)
                if (QLatin1String(p.hall) == QLatin1String(h))
                    ins("INSERT INTO SALAOORCAEVE (CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE, "
                        "CDSALAOEVEN, "
                        "VRCOBRSALAO) VALUES (?, ?, '00', ?, ?)",
                        {b.branch, b.number, h,
                         b.priceBase == QLatin1String("03") ? tierPrice(p, b.guests) : p.price});
        // A budget without an observation gets no row at all. The text is bound as a QByteArray,
        // so its UTF-8 bytes go to the driver as binary data and not as a string.
        if (*b.observation)
            ins("INSERT INTO OBSORCAEVENTO (CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE, TXOBSEXTOREV) "
                "VALUES (?, ?, '00', ?)",
                {b.branch, b.number, QByteArray(b.observation)});
    }
    // The last number used in each branch, 4 here and 2 below, equal to the highest number in the
    // budget list. Raise it when a budget is added above, or the counter will lag behind the rows.
    ins("INSERT INTO NUMORCAFILIAL (CDFILIAL, NRULTORCAEVENTO) VALUES ('0001', 4)", {});
    ins("INSERT INTO NUMORCAFILIAL (CDFILIAL, NRULTORCAEVENTO) VALUES ('0002', 2)", {});
    // Nothing above is kept until this succeeds; leaving the function earlier undoes every insert.
    tx.commit();
}

} // namespace eventos::server
