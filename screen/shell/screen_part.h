#pragma once
// The base of the screen's parts. Each subsystem of the standard-budget screen
// (header, items, labour, halls, saving) is a part that owns its record sets,
// lookups, widgets, flags and handlers and keeps a reference to the screen;
// a handler that acts on another subsystem goes through the screen's accessor
// for that part (S.labour().cdsMaoObraAfterPost()), never through its members.
#include "platform/client/lookupquery.h"
#include "platform/dataset/dataset.h"

#include <QString>

namespace eventos::screen {

class TfrmLancPadrao;

class ScreenPart {
  public:
    explicit ScreenPart(TfrmLancPadrao& screen) : S(screen) {}
    ScreenPart(const ScreenPart&) = delete;
    ScreenPart& operator=(const ScreenPart&) = delete;

    // Pads the code to width, runs the query with it as param and tells whether
    // a row was found (an empty code is not looked up: false).
    static bool lookupCode(client::TADOIBQuery& query, const QString& param, const QString& code,
                           int width);
    // Finds a product-tree code in a search list, as typed or, typed without
    // the literals of the product-code mask or with only some ("1010001",
    // "1.010001"), as the mask shows it ("1.01.0001"), or without any literal
    // when the list keeps it so; true when found, the list then on that product.
    static bool locateTreeCode(dataset::DataSet& list, const QString& field, const QString& typed);

  protected:
    ~ScreenPart() = default;
    TfrmLancPadrao& S;
};

} // namespace eventos::screen
