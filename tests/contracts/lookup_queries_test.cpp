// The lookup queries of both forms, run on a real SQLite lookup database.
#include "contracts/lookup_queries.h"

#include "tests/screen/screen_support.h"

#include <gtest/gtest.h>

using namespace eventos::contracts;
using eventos::testing::LookupDb;

// Names are compared by position, so a query that is added, dropped, renamed or moved in
// lookupQueryDefs() fails here. The 18 names are all different, which together with the equal size
// means that none is defined twice.
TEST(LookupQueries, EveryQueryOfBothFormsIsDefinedOnce) {
    const char* names[] = {
        "qryTpEvento",      "qryTpServ",      "qryPrecoBase",    "qryPesqTota",  "qryTurno",
        "qryVd_TipoEvento", "qryVd_TipoServ", "qryVd_PrcBaseMO", "qryPreBase",   "qryVd_PrcBase",
        "qrySubGrupProd",   "qryVdSubGrupo",  "qryVdGrTotaProd", "qryVd_Equipe", "qryFilial",
        "qryVd_Filial",     "qryTipoEvento",  "qryTipoServico"};
    // Has to stop the test on a mismatch, because the loop indexes the definitions by the length
    // of this list.
    ASSERT_EQ(std::size(names), static_cast<size_t>(lookupQueryDefs().size()));
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(QString::fromLatin1(names[i]), lookupQueryDefs().at(int(i)).name);
}

TEST(LookupQueries, StatementsKeepTheirLinesExactly) {
    // Blanks and line breaks count. The first line here ends in a blank before its break, and
    // qryPrecoBase ends in a break and one more blank, so tidying the whitespace of a definition
    // breaks this test.
    EXPECT_EQ(QStringLiteral("SELECT CDTIPOEVENTO, NMTIPOEVENTO \n   FROM  TIPOEVENTO \n"
                             " ORDER BY CDTIPOEVENTO"),
              lookup::qryTpEvento()->sql());
    EXPECT_EQ(QStringLiteral("SELECT CDPRECOBASE, DSPRECOBASE\nFROM PRECOBASE\n"
                             "ORDER BY CDPRECOBASE, DSPRECOBASE\n "),
              lookup::qryPrecoBase()->sql());
    EXPECT_EQ(QStringLiteral("SELECT CDGRUPPROD, CDSUBGRPROD, NMSUBGRPROD\nFROM SUBGRUPPROD\n"
                             "WHERE CDGRUPPROD  = :P_CDGRUPPROD\n"
                             "  AND CDSUBGRPROD = :P_CDSUBGRPROD"),
              lookup::qryVdSubGrupo()->sql());
    EXPECT_EQ(QStringLiteral("SELECT  CDGRTOTAPROD\nFROM   GRUPTOTAPROD\n"
                             "WHERE  CDGRTOTAPROD = :P_CDGRTOTAPROD"),
              lookup::qryVdGrTotaProd()->sql());
    // The statements not spelled out above are only checked for their opening word. first() needs
    // at least one line in each definition.
    for (const auto& def : lookupQueryDefs())
        EXPECT_TRUE(def.sqlLines.first().startsWith(QLatin1String("SELECT")))
            << def.name.toStdString();
}

TEST(LookupQueries, ResultFieldsCarryWidthsLabelsAndPresentation) {
    // size is compared with the field's width and is separate from displayWidth: CDSUBGRPROD is 10
    // wide but displayed at 12. The same column may differ between queries, as NMTPSERVEVEN does
    // with 40, 20 and 30, so a width cannot be shared by column name.
    struct {
        const char* query;
        const char* field;
        int size;
        const char* label;
        int displayWidth;
        bool hidden;
        bool required;
    } cases[] = {
        {"qryTpEvento", "CDTIPOEVENTO", 3, "Código", 0, false, false},
        {"qryTpEvento", "NMTIPOEVENTO", 30, "Nome", 0, false, false},
        {"qryTpServ", "NMTPSERVEVEN", 40, "Nome", 0, false, false},
        {"qryPrecoBase", "DSPRECOBASE", 20, "Nome", 0, false, false},
        {"qryPesqTota", "CDGRTOTAPROD", 10, "Código", 0, false, false},
        {"qryTurno", "NRTURNO", 3, "Código", 0, false, false},
        {"qryVd_TipoServ", "NMTPSERVEVEN", 20, "", 0, false, false},
        {"qryPreBase", "DSPRECOBASE", 30, "", 0, false, false},
        {"qrySubGrupProd", "CDSUBGRPROD", 10, "Código", 12, false, false},
        {"qrySubGrupProd", "CDGRUPPROD", 10, "", 0, true, false},
        {"qryVd_Equipe", "NRTURNO", 2, "", 0, false, false},
        {"qryFilial", "CDFILIAL", 4, "Código", 0, false, true},
        {"qryVd_Filial", "NMFILIAL", 30, "Nome", 50, false, false},
        {"qryTipoEvento", "CDTIPOEVENTO", 3, "Código", 3, false, false},
        {"qryTipoServico", "NMTPSERVEVEN", 30, "Nome", 0, false, false},
    };
    for (const auto& c : cases) {
        const LookupQueryDef& def = lookupQueryDef(QString::fromLatin1(c.query));
        // Fields are found by name, so their order within a query is not checked here.
        auto it = std::find_if(def.fields.begin(), def.fields.end(),
                               [&](const auto& f) { return f.name == QLatin1String(c.field); });
        // Ends the test when a field is missing, since the iterator is dereferenced right below.
        ASSERT_NE(def.fields.end(), it) << c.query << "." << c.field;
        EXPECT_EQ(c.size, it->width) << c.query << "." << c.field;
        EXPECT_EQ(QString::fromUtf8(c.label), it->label) << c.query << "." << c.field;
        EXPECT_EQ(c.displayWidth, it->displayWidth) << c.query << "." << c.field;
        EXPECT_EQ(c.hidden, it->hidden) << c.query << "." << c.field;
        EXPECT_EQ(c.required, it->required) << c.query << "." << c.field;
    }
    // This query describes no fields, yet it still opens and returns a row in the next test.
    EXPECT_TRUE(lookupQueryDef(QStringLiteral("qryVdGrTotaProd")).fields.isEmpty());
}

TEST(LookupQueries, EachQueryRunsOnTheLookupDatabase) {
    // The queries are not handed a database, so this one is created before them and outlives them.
    LookupDb db;
    // A null firstField skips the value check, as for qryVd_PrcBase, where code "09" finds no row
    // to read. The parameters narrow the result: group "1" alone gives two subgroups, and adding
    // subgroup "0000000002" leaves one, "Doces".
    struct {
        const char* query;
        QList<std::pair<const char*, const char*>> params;
        int rows;
        const char* firstField;
        const char* firstValue;
    } cases[] = {
        {"qryTpEvento", {}, 2, "NMTIPOEVENTO", "Casamento"},
        {"qryTpServ", {}, 2, "CDTPSERVEVEN", "001"},
        {"qryPrecoBase", {}, 2, "DSPRECOBASE", "Tabela padrão"},
        {"qryPesqTota", {}, 2, "NMGRTOTAPROD", "Alimentos"},
        {"qryTurno", {}, 2, "DSTURNO", "Manhã"},
        {"qryVd_TipoEvento", {{"P_CDTIPOEVENTO", "002"}}, 1, "NMTIPOEVENTO", "Aniversário"},
        {"qryVd_TipoServ", {{"P_CDTPSERVEVEN", "007"}}, 1, "NMTPSERVEVEN", "Coquetel"},
        {"qryVd_PrcBaseMO", {{"P_CDPRECOBASE", "02"}}, 1, "DSPRECOBASE", "Tabela de verão"},
        {"qryPreBase", {{"P_CDPRECOBASE", "01"}}, 1, "DSPRECOBASE", "Tabela padrão"},
        {"qryVd_PrcBase", {{"P_CDPRECOBASE", "09"}}, 0, nullptr, nullptr},
        {"qrySubGrupProd", {{"P_CDGRUPPROD", "1"}}, 2, "NMSUBGRPROD", "Salgados"},
        {"qryVdSubGrupo",
         {{"P_CDGRUPPROD", "1"}, {"P_CDSUBGRPROD", "0000000002"}},
         1,
         "NMSUBGRPROD",
         "Doces"},
        {"qryVdGrTotaProd", {{"P_CDGRTOTAPROD", "002"}}, 1, nullptr, nullptr},
        {"qryVd_Equipe", {{"P_NRTURNO", "02"}}, 1, "DSTURNO", "Noite"},
        {"qryFilial", {}, 2, "NMFILIAL", "Matriz"},
        {"qryVd_Filial", {{"P_CDFILIAL", "0002"}}, 1, "NMFILIAL", "Filial Centro"},
        {"qryTipoEvento", {}, 2, "CDTIPOEVENTO", "001"},
        {"qryTipoServico", {}, 2, "NMTPSERVEVEN", "Buffet completo"},
    };
    for (const auto& c : cases) {
        auto query = makeLookupQuery(QString::fromLatin1(c.query));
        // Values are set before Open(), which runs the statement with them.
        for (const auto& [name, value] : c.params)
            query->ParamByName(QString::fromLatin1(name)).setAsString(QString::fromUtf8(value));
        query->Open();
        EXPECT_EQ(c.rows, query->dataSet().recordCount()) << c.query;
        // IsEmpty() has to agree with the row count: true for the query expecting 0 rows, false
        // for those expecting 1 or 2.
        EXPECT_EQ(c.rows == 0, query->IsEmpty()) << c.query;
        if (c.firstField) {
            // Open() leaves the query on its first row, so for the lists this also checks which
            // row comes first, such as "Matriz" for qryFilial.
            EXPECT_EQ(QString::fromUtf8(c.firstValue),
                      query->FieldByName(QString::fromLatin1(c.firstField)).asString())
                << c.query;
        }
    }
}

// Pasted into the statement, this text would make the condition true for each row and return both
// branches. Sent as a value, it is just a code that no branch has, so the result is empty.
TEST(LookupQueries, AParameterIsAValueNeverPartOfTheStatement) {
    LookupDb db;
    auto query = lookup::qryVd_Filial();
    query->ParamByName(QStringLiteral("P_CDFILIAL")).setAsString(QStringLiteral("' OR '1'='1"));
    query->Open();
    EXPECT_TRUE(query->IsEmpty());
    // Shows that the table does hold two branches, so the empty result above comes from the
    // condition and not from missing data.
    auto all = lookup::qryFilial();
    all->Open();
    EXPECT_EQ(2, all->dataSet().recordCount());
}
