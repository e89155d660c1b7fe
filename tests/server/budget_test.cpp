// The budget methods against the real server on the demo data.
#include "tests/server/server_fixture.h"

using namespace eventos::servertest;
using eventos::dataset::DataPacket;

class Budget : public ServerTest {};

TEST_F(Budget, ReceiptTypesListAllOrOne) {
    const DataPacket all = packetAt(rpc().result("GetTipo", {""}));
    ASSERT_EQ(2, all.fields.size());
    EXPECT_EQ("CDTPRECEOREV", all.fields[0].name);
    EXPECT_EQ("NMTPRECEOREV", all.fields[1].name);
    ASSERT_GE(all.rows.size(), 3);
    const QString code = all.rows[1][0].toString();
    const DataPacket one = packetAt(rpc().result("GetTipo", {code}));
    ASSERT_EQ(1, one.rows.size());
    EXPECT_EQ(all.rows[1], one.rows[0]);
    EXPECT_TRUE(packetAt(rpc().result("GetTipo", {"' OR 1=1 --"})).rows.isEmpty());
}
