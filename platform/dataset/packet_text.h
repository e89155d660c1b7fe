#pragma once
// Data and change packets as JSON text, written directly: the document
// encodeDataPacket (encodeChangePacket) builds, with its members in the order
// QJsonDocument writes them, the same values and the same failures
// (PacketError), at a fraction of the cost. The server writes its replies so, the client its
// requests. QtCore only.
#include "platform/dataset/packet.h"

#include <QByteArray>

namespace eventos::dataset {

QByteArray dataPacketJson(const DataPacket& packet);
QByteArray changePacketJson(const ChangePacket& packet);

} // namespace eventos::dataset
