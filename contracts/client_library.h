#pragma once
// What the standard-budget module relies on from the client library, in one
// place: helpers (EmptyString, AllTrim, Ajusta, RoundDec), message tables,
// MensErro and the guard, CheckResultServ and TNetConnection, the lookup query,
// the session values and the UI services (pick dialogs, busy indicator,
// LoadBPL).
#include "platform/client/abort.h"
#include "platform/client/helpers.h"
#include "platform/client/lookupquery.h"
#include "platform/client/messages.h"
#include "platform/client/netconnection.h"
#include "platform/client/session.h"
#include "platform/client/uiservices.h"

namespace eventos::contracts {

// Booleans as the server reads them: false gives "", true gives "T".
inline QString bost(bool value) {
    return value ? QStringLiteral("T") : QString();
}

} // namespace eventos::contracts
