// What every part of the screen may use: padded lookups and product-tree codes.
#include "screen/shell/screen_part.h"

#include "platform/client/editmask.h"
#include "platform/client/helpers.h"
#include "platform/client/session.h"

namespace eventos::screen {

using eventos::client::Ajusta;
using eventos::client::EmptyString;
using eventos::dataset::DataSet;

bool ScreenPart::lookupCode(client::TADOIBQuery& query, const QString& param, const QString& code,
                            int width) {
    if (EmptyString(code))
        return false;
    query.Close();
    // Codes are stored zero-padded: "1" is looked up as "001".
    query.ParamByName(param).setAsString(Ajusta(code, width));
    query.Open();
    return !query.IsEmpty();
}

bool ScreenPart::locateTreeCode(DataSet& list, const QString& field, const QString& typed) {
    if (list.locate(field, {typed}))
        return true;
    const QString mask = eventos::client::DBPict(0);
    const QString masked = eventos::client::FormatMaskText(mask, eventos::client::StripMaskLiterals(mask, typed));
    if (masked != typed && list.locate(field, {masked}))
        return true;
    // A code stored without the mask's literals, typed (or shaped) with them.
    const QString bare = eventos::client::StripMaskLiterals(mask, typed);
    return bare != typed && list.locate(field, {bare});
}

} // namespace eventos::screen
