/*
 * Supplies two kinds of set and the means to fill and read them. Product lines are built record by
 * record: a test opens a set on lineFields(), hooks lineTotal() to onCalcFields and calls
 * addLine(). Halls arrive whole, as a packet from hallPacket() passed to setData() on a set with
 * hallFields(), so the two field lists have to agree. column() then gathers one field over all
 * rows for comparison.
 */
#pragma once
// Small record sets shaped like the screen's, shared by the dataset tests.
#include "platform/dataset/dataset.h"

#include <QSignalSpy>

#include <cmath>
#include <string>

namespace eventos::dataset::testing {

// Rounds to cents with halves going away from zero: 10.126 becomes 1012.6, then 1013, then 10.13,
// and -0.125 becomes -0.13.
inline double round2(double x) {
    return std::round(x * 100.0) / 100.0;
}

// Product lines with the calculated line total.
inline QList<FieldDef> lineFields() {
    // ValorTotal is calculated: lineTotal() fills it, and it is not among the fields sent in a
    // delta.
    return {FieldDef::string("CDFILIAL", 4).asHidden(),
            FieldDef::string("NRORCAEVENTO", 10).asHidden(),
            FieldDef::string("NRITEMORCEVE", 10).asHidden(),
            FieldDef::string("CDARVPROD", 20, "Produto"),
            FieldDef::string("NMPRODUTO", 50, "Nome do Produto"),
            FieldDef::number("QTITEMORCEVE", "Quantidade", "#,##0.000", "0.00"),
            FieldDef::number("VRITEMORCEVE", "Preço Unit.", "#,##0.00", "0.00"),
            FieldDef::number("VRDESCITOREV", "Vr. Desc.", "#,##0.00", "0.00"),
            FieldDef::number("VRACREITOREV", "Vr. Acres.", "#,##0.00", "0.00"),
            FieldDef::calculated("ValorTotal", FieldType::Float, 0, "Valor Total")
                .withFormats("#,##0.00", "0.00"),
            FieldDef::string("NROPCAITOREV", 2, "Opção"),
            FieldDef::fixed("NRSEQORCAEVE", 2).asHidden()};
}

// The unit price is rounded before it is multiplied and the total once more at the end. With
// quantity 3, price 1.126 and no discount or surcharge, that gives 3 * 1.13 = 3.39, where rounding
// only at the end would give 3.38.
inline void lineTotal(DataSet& ds) {
    const double v = ds.fieldByName("QTITEMORCEVE").asFloat() *
                         round2(ds.fieldByName("VRITEMORCEVE").asFloat()) -
                     ds.fieldByName("VRDESCITOREV").asFloat() +
                     ds.fieldByName("VRACREITOREV").asFloat();
    ds.fieldByName("ValorTotal").setAsFloat(round2(v));
}

// Appends and posts one line.
inline void addLine(DataSet& ds, const QString& item, const QString& product, double qty,
                    double price, const QString& branch = "0001",
                    const QString& budget = "0000000001") {
    // Discount, surcharge and option are left unset; a test that needs them has to edit the line
    // afterwards.
    ds.append();
    ds.fieldByName("CDFILIAL").setAsString(branch);
    ds.fieldByName("NRORCAEVENTO").setAsString(budget);
    ds.fieldByName("NRITEMORCEVE").setAsString(item);
    ds.fieldByName("CDARVPROD").setAsString(product);
    ds.fieldByName("QTITEMORCEVE").setAsFloat(qty);
    ds.fieldByName("VRITEMORCEVE").setAsFloat(price);
    ds.fieldByName("NRSEQORCAEVE").setAsString("00");
    ds.post();
}

// Halls: a simple keyed set.
inline QList<FieldDef> hallFields() {
    return {FieldDef::string("CDFILIAL", 4), FieldDef::string("CDSALAOEVEN", 3, "Código"),
            FieldDef::string("NMSALAOEVEN", 50, "Salão"),
            FieldDef::number("VRCOBRSALAO", "Valor", "#,##0.00", "0.00")};
}

inline DataPacket hallPacket(const QList<std::tuple<QString, QString, QString, double>>& rows) {
    DataPacket p;
    p.fields = {{"CDFILIAL", FieldType::String, 4},
                {"CDSALAOEVEN", FieldType::String, 3},
                {"NMSALAOEVEN", FieldType::String, 50},
                {"VRCOBRSALAO", FieldType::Float, 0}};
    // Values are matched to the fields by position, so this order has to follow the list above.
    for (const auto& [b, c, n, v] : rows)
        p.rows.append(Row{b, c, n, v});
    return p;
}

inline QStringList column(DataSet& ds, const QString& field) {
    QStringList out;
    // Cells are read by row and field index, so the current record stays where it is and an edit
    // in progress is not disturbed. Numbers come out as text without padding: 100.0 gives "100".
    const int f = ds.fieldByName(field).index();
    for (int r = 0; r < ds.rowCount(); ++r)
        out.append(ds.valueAt(r, f).toString());
    return out;
}

// Lets a failed comparison print readable text.
inline std::string str(const QString& s) {
    return s.toStdString();
}

} // namespace eventos::dataset::testing
