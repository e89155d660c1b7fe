// Price lookups and re-pricing: GetPrecoBase, GetMaoObraPrecoBase, GetProdPreco,
// GetCustoPesqProd, GetCompCusto, GetVerifQtItem, GetPrazoProd, GetProdMObra,
// getPesqSalao, setVrUnitItens, SetAtuValorUni.
#include "server/rpc/registry.h"

namespace eventos::server {

void registerPricingMethods(MethodRegistry& registry) {
    (void)registry;
}

} // namespace eventos::server
