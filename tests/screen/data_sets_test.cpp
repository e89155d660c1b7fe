// The screen's record sets: field lists, the line total, the budget caption,
// the hall total and which sets exist empty from the start.
#include "screen/data/budget_sets.h"

#include <gtest/gtest.h>

using namespace eventos::screen;
using eventos::dataset::DataSet;
using eventos::dataset::FieldKind;
using eventos::dataset::FieldType;
using eventos::dataset::State;

namespace {
// Gives the field names in definition order, so the first and last entries can be compared with
// the ends of a field list. It reads definitions only, so the set need not be open.
QStringList names(const DataSet& set) {
    QStringList out;
    for (const auto& def : set.fieldDefs())
        out << def.name;
    return out;
}
} // namespace

// Each set is pinned by its field count and its two end names. Adding or dropping a field changes
// the count, and moving one to either end changes a name, so the row here has to change together
// with the set.
TEST(BudgetSets, FieldListsInTheOrderTheServerDelivers) {
    BudgetSets s;
    struct {
        DataSet* set;
        int count;
        const char* first;
        const char* last;
    } cases[] = {
        {&s.cdsOrcaFesta, 28, "CDFILIAL", "NRORCADSTITU"},
        {&s.cdsParamOrca, 14, "QTDIAVALORCA", "CDPBASEITEM"},
        {&s.cdsItemOrca, 26, "CDFILIAL", "VRSALAITOREV"},
        {&s.cdsItemOrcaAux, 23, "CDFILIAL", "IDTIPOPRODOREV"},
        {&s.cdsNrItem, 12, "CDFILIAL", "NRSEQORCAEVE"},
        {&s.cdsTotalizacao, 2, "CDGRTOTAPROD", "VRTOTAL"},
        {&s.cdsOpcao, 2, "NROPCAITOREV", "VRTOTAL"},
        {&s.cdsPrecoZero, 2, "CDARVPROD", "NMPRODUTO"},
        {&s.cdsMaoObra, 12, "NRTURNO", "VRPAGOMOBRA"},
        {&s.cdsMaoObraAux, 12, "DSTURNO", "CDARVPROD"},
        {&s.cdsMaoObraZero, 2, "CDARVPROD", "NMPRODUTO"},
        {&s.cdsSalao, 6, "CDFILIAL", "VRCOBRSALAO"},
        {&s.cdsSalaoAux, 7, "CDFILIAL", "TOTALSALAO"},
        {&s.cdsObsExt, 4, "CDFILIAL", "TXOBSEXTOREV"},
        {&s.cdsPesqProdMao, 9, "CDARVPROD", "VRPAGOMAOOBRA"},
        {&s.cdsPesqProd, 11, "CDARVPROD", "IDTIPOPRODOREV"},
        {&s.cdsCustoPesqProd, 11, "CDARVPROD", "IDTIPOPRODOREV"},
        {&s.cdsItemPrecoBase, 22, "CDFILIAL", "NMPRODUTO"},
        {&s.cdsMaoObraPrecoBase, 12, "CDFILIAL", "CDARVPROD"},
        {&s.cdsPesqSalao, 3, "CDSALAOEVEN", "VRITEPREBASE"},
        {&s.cdsTipo, 2, "CDTPRECEOREV", "NMTPRECEOREV"},
        {&s.cdsPesqGrupProd, 3, "CDGRUPPROD", "NMSUBGRPROD"},
        {&s.cdsValorTot, 1, "VRCUSTO", "VRCUSTO"},
        {&s.cdsVerifQtItem, 1, "QTITEMORCEVE", "QTITEMORCEVE"},
        {&s.cdsPrazoProd, 1, "HRLIMPRODORE", "HRLIMPRODORE"},
    };
    // Ties the table to all(): a set added there without a row here fails, so a new set cannot go
    // unchecked.
    EXPECT_EQ(static_cast<int>(std::size(cases)), s.all().size());
    for (const auto& c : cases) {
        const QStringList n = names(*c.set);
        // Stops the test at a wrong count, because first() and last() need a list that is not
        // empty. The counts in the table are all at least 1, so passing this line guarantees it.
        ASSERT_EQ(c.count, n.size()) << c.set->name().toStdString();
        EXPECT_EQ(QString::fromLatin1(c.first), n.first()) << c.set->name().toStdString();
        EXPECT_EQ(QString::fromLatin1(c.last), n.last()) << c.set->name().toStdString();
    }
}

// Samples fields whose type, size, label, visibility or formats matter to the grids and edits. The
// same field may differ between sets: CDARVPROD holds 25 characters in cdsMaoObra but 22 in
// cdsMaoObraAux, and only the first has a label.
TEST(BudgetSets, FieldAttributes) {
    BudgetSets s;
    struct {
        DataSet* set;
        const char* field;
        FieldType type;
        int size;
        const char* label;
        bool hidden;
        const char* display;
        const char* edit;
    } cases[] = {
        {&s.cdsOrcaFesta, "NRORCAEVENTO", FieldType::String, 10, "Nr. Orçamento", true, "", ""},
        {&s.cdsOrcaFesta, "NRSEQORCAEVE", FieldType::Fixed, 2, "", true, "", ""},
        {&s.cdsOrcaFesta, "IDTPORCAEVEN", FieldType::Fixed, 1, "", true, "", ""},
        {&s.cdsOrcaFesta, "DTINCLORCEVE", FieldType::DateTime, 20, "", true, "", ""},
        {&s.cdsOrcaFesta, "NMTPSERVEVEN", FieldType::String, 45, "Tipo de Serviço", false, "", ""},
        {&s.cdsOrcaFesta, "NRORCADSTITU", FieldType::String, 115, "", false, "", ""},
        {&s.cdsItemOrca, "QTITEMORCEVE", FieldType::Float, 20, "Quantidade", false, "#,##0.000",
         "0.00"},
        {&s.cdsItemOrca, "QTADICORCEVE", FieldType::Float, 20, "Qt. Reserva", false, "#,##0.00",
         ""},
        {&s.cdsItemOrca, "ValorTotal", FieldType::Float, 0, "Valor Total", false, "#,##0.00",
         "0.00"},
        {&s.cdsItemOrca, "CDSUBGRPRODREL", FieldType::String, 10, "Grupo", false, "", ""},
        {&s.cdsItemOrcaAux, "ValorTotal", FieldType::Float, 0, "Valor Total", false, "#,##0.00",
         ""},
        {&s.cdsMaoObra, "CDARVPROD", FieldType::String, 25, "Mão de Obra", false, "", ""},
        {&s.cdsMaoObra, "CDGRTOTAPROD", FieldType::String, 4, "Tot", false, "", ""},
        {&s.cdsMaoObra, "VRCOBRMOBRA", FieldType::Float, 20, "Valor Cobrado", false, "#,##0.00",
         "0.000"},
        {&s.cdsMaoObraAux, "CDARVPROD", FieldType::String, 22, "", false, "", ""},
        {&s.cdsSalao, "VRCOBRSALAO", FieldType::Float, 20, "Valor", true, "#,##0.00", "0.00"},
        {&s.cdsObsExt, "NRSEQORCAEVE", FieldType::String, 2, "", false, "", ""},
        {&s.cdsObsExt, "TXOBSEXTOREV", FieldType::Blob, 20, "", false, "", ""},
        {&s.cdsPesqProd, "SGUNIDADE", FieldType::String, 5, "UN", true, "", ""},
        {&s.cdsCustoPesqProd, "IDTIPOPRODOREV", FieldType::String, 1, "", false, "", ""},
        {&s.cdsItemPrecoBase, "CDFORNECED", FieldType::String, 21, "", false, "", ""},
        // The searches show the price the line gets.
        {&s.cdsPesqSalao, "VRITEPREBASE", FieldType::Float, 20, "Valor", false, "#,##0.00", ""},
        {&s.cdsPesqProd, "VRITEPREBASE", FieldType::Float, 20, "Preço Unitário", false,
         "#,##0.00", ""},
        {&s.cdsCustoPesqProd, "VRCUSTO", FieldType::Float, 20, "Preço", false, "#,##0.00", ""},
    };
    for (const auto& c : cases) {
        const auto& def = c.set->fieldByName(QString::fromLatin1(c.field)).def();
        const std::string where = c.set->name().toStdString() + "." + c.field;
        EXPECT_EQ(c.type, def.type) << where;
        // Size is compared for text fields only. For the other types the number in the row is
        // ignored, such as the 20 of a DateTime or the 0 of ValorTotal.
        if (c.type == FieldType::String || c.type == FieldType::Fixed) {
            EXPECT_EQ(c.size, def.size) << where;
        }
        // Labels carry accents, as in "Preço Unitário", so they are decoded as UTF-8. Field names
        // and formats are plain ASCII, where Latin-1 gives the same text.
        EXPECT_EQ(QString::fromUtf8(c.label), def.label) << where;
        EXPECT_EQ(c.hidden, def.hidden) << where;
        EXPECT_EQ(QString::fromLatin1(c.display), def.displayFormat) << where;
        EXPECT_EQ(QString::fromLatin1(c.edit), def.editFormat) << where;
    }
    // TOTALSALAO is no stored column but a sum over the lines of the set, so its kind and its
    // expression are checked instead of a size or a format.
    EXPECT_EQ(FieldKind::Aggregate, s.cdsSalaoAux.fieldByName("TOTALSALAO").kind());
    EXPECT_EQ(QStringLiteral("SUM(VRCOBRSALAO)"),
              s.cdsSalaoAux.fieldByName("TOTALSALAO").def().expression);
}

// The price is rounded to cents, multiplied by the quantity, reduced by desc, raised by acres, and
// the result is rounded again. Binary doubles hold 2.675 and 1.005 slightly below what they read,
// so plain rounding would give 2.67 and 1.00 where 2.68 and 1.01 are expected. With quantity 0 the
// discount still counts, giving -1.00, and a negative quantity mirrors the positive one.
TEST(BudgetSets, LineTotalRoundsThePriceFirstAndTheResultToCents) {
    struct {
        double qt, price, desc, acres, expected;
    } cases[] = {
        {1, 2.675, 0, 0, 2.68},       // half away from zero as the value reads
        {3, 2.675, 0, 0, 8.04},       // 3 x 2,68, not 3 x 2,675 = 8,025 -> 8,03
        {10, 1.005, 0.5, 0.25, 9.85}, // 10 x 1,01 - 0,50 + 0,25
        {2.5, 4.444, 0, 0, 11.10},    // 2,5 x 4,44
        {0, 12.34, 1, 0, -1.00},      {1.333, 3.333, 0, 0, 4.44}, // 1,333 x 3,33 = 4,43889
        {-2, 2.675, 0, 0, -5.36},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.expected, valorTotal(c.qt, c.price, c.desc, c.acres))
            << c.qt << " x " << c.price << " - " << c.desc << " + " << c.acres;
}

// Both item sets must calculate ValorTotal by the same rule, so the same two lines are posted to
// each and the total is read back after the post.
TEST(BudgetSets, LineTotalIsCalculatedOnEveryLineNullsCountingAsZero) {
    BudgetSets s;
    // Opens the sets first, since lines are appended to them straight away.
    s.createEmptyAtCreation();
    for (DataSet* set : {&s.cdsItemOrca, &s.cdsItemOrcaAux}) {
        set->append();
        set->fieldByName("QTITEMORCEVE").setAsFloat(3);
        set->fieldByName("VRITEMORCEVE").setAsFloat(2.675);
        // The discount is left null and counts as 0: 3 x 2.68 - 0 + 1 = 9.04.
        set->fieldByName("VRACREITOREV").setAsFloat(1);
        set->post();
        EXPECT_DOUBLE_EQ(9.04, set->fieldByName("ValorTotal").asFloat())
            << set->name().toStdString();
        set->append();
        // Only the price is filled in. The null quantity counts as 0, so the total is 0 x 5 = 0
        // and not 5.
        set->fieldByName("VRITEMORCEVE").setAsFloat(5);
        set->post();
        EXPECT_DOUBLE_EQ(0.0, set->fieldByName("ValorTotal").asFloat())
            << set->name().toStdString();
        // Calculated fields never travel.
        for (const auto& f : set->packetFields())
            EXPECT_NE(QStringLiteral("ValorTotal"), f.name);
    }
}

// The separator stays even when the number or the title is empty, so the caption always shows
// which side is missing.
TEST(BudgetSets, BudgetCaptionJoinsNumberAndTitle) {
    BudgetSets s;
    // This test touches the header set alone, so it creates just that one.
    s.cdsOrcaFesta.createDataSet();
    struct {
        const char* number;
        const char* title;
        const char* expected;
    } cases[] = {
        {"0000000007", "Casamento Silva", "0000000007 - Casamento Silva"},
        {"0000000008", "", "0000000008 - "},
        {"", "Novo orçamento", " - Novo orçamento"},
    };
    for (const auto& c : cases) {
        s.cdsOrcaFesta.append();
        s.cdsOrcaFesta.fieldByName("NRORCAEVENTO").setAsString(QString::fromUtf8(c.number));
        s.cdsOrcaFesta.fieldByName("DSTITUORCEVE").setAsString(QString::fromUtf8(c.title));
        s.cdsOrcaFesta.post();
        // Read after the post, while the line just added is still the current one.
        EXPECT_EQ(QString::fromUtf8(c.expected),
                  s.cdsOrcaFesta.fieldByName("NRORCADSTITU").asString());
    }
}

// The lines live in cdsSalao while the aggregate belongs to cdsSalaoAux, so the total follows the
// lines only once they are copied over.
TEST(BudgetSets, HallTotalHasNoValueWithoutHallsAndSumsThemOtherwise) {
    BudgetSets s;
    s.createEmptyAtCreation();
    EXPECT_FALSE(s.cdsSalaoAux.aggregateValue("TOTALSALAO").isValid());
    for (double v : {1500.0, 250.5}) {
        s.cdsSalao.append();
        // Both lines carry the same hall code and both are summed: 1500 + 250.5 = 1750.5. The set
        // itself does not refuse a repeated hall.
        s.cdsSalao.fieldByName("CDSALAOEVEN").setAsString("001");
        s.cdsSalao.fieldByName("VRCOBRSALAO").setAsFloat(v);
        s.cdsSalao.post();
    }
    s.cdsSalaoAux.copyFrom(s.cdsSalao);
    EXPECT_DOUBLE_EQ(1750.5, s.cdsSalaoAux.aggregateValue("TOTALSALAO").toDouble());
}

// Splits all() in two: the listed sets must be open, empty and not in the middle of an edit, and
// the rest must still be closed. A set that moves from one group to the other also changes the
// count of 11.
TEST(BudgetSets, WhichSetsExistEmptyFromTheScreensCreation) {
    BudgetSets s;
    s.createEmptyAtCreation();
    const QList<DataSet*> created = s.createdAtCreation();
    EXPECT_EQ(11, created.size());
    for (DataSet* set : s.all()) {
        if (created.contains(set)) {
            EXPECT_EQ(State::Browse, set->state()) << set->name().toStdString();
            EXPECT_TRUE(set->isEmpty()) << set->name().toStdString();
        } else {
            EXPECT_FALSE(set->active()) << set->name().toStdString();
        }
    }
}

// The list from emptiedForNewHeader() must match what emptyForNewHeader() really clears, so the
// test fills the listed sets, clears them and looks again.
TEST(BudgetSets, ANewHeaderStartsWithoutLinesLabourHallsOrTotals) {
    BudgetSets s;
    s.createEmptyAtCreation();
    for (DataSet* set : s.emptiedForNewHeader()) {
        set->append();
        set->post();
        // Proves the line arrived. Without it, a set that was never filled would pass the later
        // check for emptiness.
        ASSERT_FALSE(set->isEmpty());
    }
    // cdsObsExt gets a line as well, to show that clearing stops at the listed sets: this line
    // must survive.
    s.cdsObsExt.append();
    s.cdsObsExt.post();
    s.emptyForNewHeader();
    for (DataSet* set : s.emptiedForNewHeader())
        EXPECT_TRUE(set->isEmpty()) << set->name().toStdString();
    EXPECT_FALSE(s.cdsObsExt.isEmpty());
}

// The mask must reach the CDARVPROD field of each listed set unchanged, trailing blank included.
// The sets are not opened here, so a mask can be applied before they hold data.
TEST(BudgetSets, ProductTreeMaskOnEveryTypedOrPickedCode) {
    BudgetSets s;
    s.applyProductTreeMask(QStringLiteral("9.99.9999;0; "));
    for (DataSet* set : s.withProductTreeMask())
        EXPECT_EQ(QStringLiteral("9.99.9999;0; "), set->fieldByName("CDARVPROD").editMask)
            << set->name().toStdString();
    // cdsItemOrcaAux has a CDARVPROD field too but stays without a mask, so having the field is
    // not enough to receive one.
    EXPECT_TRUE(s.cdsItemOrcaAux.fieldByName("CDARVPROD").editMask.isEmpty());
    EXPECT_EQ(7, s.withProductTreeMask().size());
}
