// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/network_messages.h"

#include <limits>

#include "station/network_datagram.h"

namespace qvr {
namespace {

// Builds the datagrams the station sends and parses the commands it receives. Each encoder starts
// from the same header and appends its fields in a fixed order, then hands over the finished
// bytes. The parser reads that header back, checks it, and picks the command by message type.
// Nothing is kept between calls: the caller passes the schema to write, and a server's schema is
// returned to it as a ServerHeartbeat.
constexpr uint32_t kNotApplicable = std::numeric_limits<uint32_t>::max();
constexpr uint8_t kNoSpecialOperation = 0;

// The schema is written as given, without a range check; choosing one that the receiver speaks is
// up to the caller.
DatagramWriter Header(uint32_t schema, NetworkMessageType type) {
  DatagramWriter w;
  w.U32(kNetworkMagic);
  w.U32(schema);
  w.U32(static_cast<uint32_t>(type));
  w.Utf8(kNetworkId);
  return w;
}

bool SchemaSpoken(uint32_t schema) { return schema >= kLowestNetworkSchema && schema <= kHighestNetworkSchema; }

}  // namespace

std::vector<uint8_t> EncodeHeartbeat(uint32_t schema, std::string_view version, std::string_view revision) {
  DatagramWriter w = Header(schema, NetworkMessageType::Heartbeat);
  // Offers the highest schema even when the header already carries a lower one agreed with the
  // server.
  w.U32(kHighestNetworkSchema);
  w.Utf8(version);
  w.Utf8(revision);
  return w.Take();
}

// The fields carry no names or tags, so their order and widths are the format. A field moved,
// dropped or inserted shifts the meaning of those after it, which is why values the station does
// not have are still written as placeholders.
std::vector<uint8_t> EncodeStatus(uint32_t schema, const StationStatus& s) {
  DatagramWriter w = Header(schema, NetworkMessageType::Status);
  w.U64(s.dialFrequencyHz);
  w.Utf8(kNetworkMode);
  w.Utf8(s.dxCall);
  w.Utf8(s.report);
  w.Utf8(kNetworkMode);  // Tx mode
  w.Bool(s.txEnabled);
  w.Bool(s.transmitting);
  w.Bool(s.decoding);
  w.U32(s.rxOffsetHz);
  w.U32(s.txOffsetHz);
  w.Utf8(s.ownCall);
  w.Utf8(s.ownGrid);
  w.Utf8(s.dxGrid);
  w.Bool(false);  // no transmit watchdog
  w.Utf8(s.submode);
  w.Bool(false);  // no fast mode
  w.U8(kNoSpecialOperation);
  w.U32(kNotApplicable);  // frequency tolerance
  w.U32(kNotApplicable);  // transmit/receive period
  w.Utf8("");             // configuration name
  w.Utf8(s.txMessage);
  return w.Take();
}

std::vector<uint8_t> EncodeDecode(uint32_t schema, const ReadLineReport& line, bool isNew) {
  DatagramWriter w = Header(schema, NetworkMessageType::Decode);
  w.Bool(isNew);
  w.TimeOfDay(line.heard);
  w.I32(line.snrDb);
  w.Double(line.deltaTime);
  w.U32(line.offsetHz);
  w.Utf8(kNetworkMode);
  w.Utf8(line.text);
  w.Bool(line.lowConfidence);
  w.Bool(false);  // heard off the air, not from a recording
  return w.Take();
}

// The end time comes first and the start only after the name field. Both are DateTime fields, so
// swapping them would still decode, with wrong times.
std::vector<uint8_t> EncodeQsoLogged(uint32_t schema, const LoggedContact& c) {
  DatagramWriter w = Header(schema, NetworkMessageType::QsoLogged);
  w.DateTime(c.end);
  w.Utf8(c.theirCall);
  w.Utf8(c.theirGrid);
  w.U64(c.frequencyHz);
  w.Utf8(c.mode);
  w.Utf8(c.reportSent);
  w.Utf8(c.reportReceived);
  w.Utf8("");  // transmit power
  w.Utf8(c.comment);
  w.Utf8("");  // name
  w.DateTime(c.start);
  w.Utf8("");  // operator, when not the station's own call
  w.Utf8(c.ownCall);
  w.Utf8("");  // own grid
  w.Utf8("");  // exchange sent
  w.Utf8("");  // exchange received
  w.Utf8("");  // propagation mode: the record says it, if anything
  return w.Take();
}

// An ADIF field gives its length in the tag, so the length is taken from kNetworkId itself: nine
// characters give <programid:9>. The record is appended unchanged and must bring its own <EOR>.
std::vector<uint8_t> EncodeLoggedAdif(uint32_t schema, std::string_view adifRecord) {
  std::string file = "<adif_ver:5>3.1.0\n<programid:";
  file += std::to_string(kNetworkId.size());
  file += '>';
  file += kNetworkId;
  file += "\n<EOH>\n";
  file += adifRecord;
  DatagramWriter w = Header(schema, NetworkMessageType::LoggedAdif);
  w.Utf8(file);
  return w.Take();
}

std::vector<uint8_t> EncodeClose(uint32_t schema) { return Header(schema, NetworkMessageType::Close).Take(); }

std::optional<NetworkCommand> ParseNetworkCommand(std::span<const uint8_t> datagram) {
  DatagramReader r(datagram);
  // The reads can run on without a check each, since a failed reader gives nothing more. The test
  // below looks at the optionals before it dereferences them.
  const std::optional<uint32_t> magic = r.U32();
  const std::optional<uint32_t> schema = r.U32();
  const std::optional<uint32_t> type = r.U32();
  const std::optional<std::string> id = r.Utf8();
  if (!magic || !schema || !type || !id || *magic != kNetworkMagic || !SchemaSpoken(*schema) || *id != kNetworkId)
    return std::nullopt;
  // An unknown number is a valid value of this enum, whose underlying type is fixed, and ends in
  // the default branch.
  switch (static_cast<NetworkMessageType>(*type)) {
    case NetworkMessageType::HaltTx: {
      const std::optional<bool> autoOnly = r.Bool();
      if (!autoOnly) return std::nullopt;
      return HaltTxCommand{*autoOnly};
    }
    case NetworkMessageType::FreeText: {
      // Both fields are read in datagram order before either is tested. Bytes that follow them are
      // ignored.
      std::optional<std::string> text = r.Utf8();
      const std::optional<bool> send = r.Bool();
      if (!text || !send) return std::nullopt;
      return FreeTextCommand{std::move(*text), *send};
    }
    case NetworkMessageType::Replay: return ReplayCommand{};
    // The schema is the one in the header; the fields of the heartbeat itself are not read.
    case NetworkMessageType::Heartbeat: return ServerHeartbeat{*schema};
    default: return std::nullopt;
  }
}

}  // namespace qvr
